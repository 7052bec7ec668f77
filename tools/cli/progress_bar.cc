#include "cli/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace xsub::tool {
namespace {

constexpr std::size_t kDefaultColumns = 80;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string Duration(double seconds) {
  const auto whole = static_cast<long long>(std::llround(seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string Rate(double perSecond) {
  char text[32];
  std::snprintf(text, sizeof text, perSecond < 10 ? "%.1f/s" : "%.0f/s", perSecond);
  return text;
}

std::size_t TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace

std::string ProgressLine(std::size_t done, std::size_t total, double elapsedSeconds,
                         const std::string& unit, std::size_t columns) {
  // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string here.
  std::string counts;
  counts.append(std::to_string(done)).append("/").append(std::to_string(total));
  counts.append(" ").append(unit);
  if (done > 0 && elapsedSeconds > 0) {
    const double rate = static_cast<double>(done) / elapsedSeconds;
    counts.append("  ").append(Rate(rate));
    if (done < total) {
      counts.append("  ")
          .append(Duration(static_cast<double>(total - done) / rate))
          .append(" left");
    }
  }
  // A bar narrower than this says nothing the counts do not.
  constexpr std::size_t kNarrowest = 10;
  constexpr std::size_t kWidest = 40;
  if (counts.size() + kNarrowest + 4 > columns) return counts;
  const std::size_t width = std::min(columns - counts.size() - 4, kWidest);
  const std::size_t filled = total == 0 ? width : std::min(width, done * width / total);
  std::string line = "[";
  line.append(filled, '#').append(width - filled, ' ').append("]  ").append(counts);
  return line;
}

ProgressBar::ProgressBar(std::FILE* stream, bool shown, std::string unit)
    : stream_(stream), shown_(shown), unit_(std::move(unit)), start_(Clock::now()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(std::size_t done, std::size_t total) {
  if (!shown_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = Clock::now();
  if (drawn_ && done < total && now - lastDrawn_ < kRedrawInterval) return;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // One column short of the edge: a terminal that wraps at the last column would scroll.
  const std::string line = ProgressLine(done, total, elapsed, unit_, TerminalColumns(stream_) - 1);
  std::fprintf(stream_, "\r%s\033[K", line.c_str());
  std::fflush(stream_);
  lastDrawn_ = now;
  drawn_ = true;
}

void ProgressBar::Finish() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!drawn_) return;
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  drawn_ = false;
}

bool ShownOnStandardError(bool quiet) { return !quiet && isatty(fileno(stderr)) == 1; }

}  // namespace xsub::tool
