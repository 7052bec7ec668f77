// A one-line progress bar for long runs: how much is done, the rate, and the time left. It is
// drawn only on a terminal, so logs and pipes get none of its carriage returns.
#ifndef XSUB_TOOLS_CLI_PROGRESS_BAR_H_
#define XSUB_TOOLS_CLI_PROGRESS_BAR_H_

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace xsub::tool {

// The bar's line for done of total things called unit, elapsedSeconds after the start, fitted
// into columns: "[#########           ]  450/1000 intervals  90/s  0:06 left". The rate and the
// time left wait for a first thing done.
std::string ProgressLine(std::size_t done, std::size_t total, double elapsedSeconds,
                         const std::string& unit, std::size_t columns);

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws on stream when shown; ShownOnStandardError says when it should be.
  ProgressBar(std::FILE* stream, bool shown, std::string unit);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Safe to call from any thread. Redraws at most ten times a second, and at the last one.
  void Update(std::size_t done, std::size_t total);
  // Wipes the line, so that what is printed next starts on a clean one.
  void Finish();

 private:
  std::FILE* stream_;
  bool shown_;
  std::string unit_;
  std::mutex mutex_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
  bool drawn_ = false;
};

// Whether a bar belongs on stderr: it is a terminal and --quiet was not given.
bool ShownOnStandardError(bool quiet);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_PROGRESS_BAR_H_
