#include "track/render/event_changes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/text.h"

namespace xsub::track {
namespace {

// Each override block of text, without its braces, in order; a brace no other closes is text.
template <typename Visit>
void ForEachBlock(std::string_view text, Visit&& visit) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '{') continue;
    const std::size_t end = text.find('}', at + 1);
    if (end == std::string_view::npos) return;
    visit(text.substr(at + 1, end - at - 1));
    at = end;
  }
}

// The numbers of a parenthesised argument list up to its ')' or the first tag inside it (a
// transform's own tags), or nothing when one of them is no number.
std::optional<std::vector<double>> Numbers(std::string_view rest) {
  if (rest.empty() || rest.front() != '(') return std::nullopt;
  rest.remove_prefix(1);
  rest = rest.substr(0, std::min(rest.find(')'), rest.find('\\')));
  std::vector<double> numbers;
  std::size_t at = 0;
  while (at <= rest.size()) {
    const std::size_t comma = std::min(rest.find(',', at), rest.size());
    std::string field(rest.substr(at, comma - at));
    field.erase(0, field.find_first_not_of(" \t"));
    field.erase(field.find_last_not_of(" \t") + 1);
    if (field.empty()) {
      if (comma == rest.size()) break;  // "\t(\fs20)" holds no number, or a list ends in ','
      return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    if (end != field.c_str() + field.size() || !std::isfinite(value)) return std::nullopt;
    numbers.push_back(value);
    at = comma + 1;
  }
  return numbers;
}

double LeadingNumber(std::string_view rest) {
  const std::string digits(rest.substr(0, std::min<std::size_t>(rest.size(), 32)));
  const double value = std::strtod(digits.c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}

int64_t Ms(double value) { return static_cast<int64_t>(std::clamp(value, -1e12, 1e12)); }

class ChangeFinder {
 public:
  explicit ChangeFinder(int64_t durationMs) : durationMs_(std::max<int64_t>(durationMs, 0)) {}

  void Tag(std::string_view tag) {
    if (Take(tag, "fade")) return Fade(Numbers(tag));
    if (Take(tag, "fad")) return Fad(Numbers(tag));
    if (Take(tag, "move")) return Move(Numbers(tag));
    if (tag.starts_with("t(")) return Transform(Numbers(tag.substr(1)));
    if (Take(tag, "kt")) return KaraokeAt(LeadingNumber(tag) * 10);
    if (Take(tag, "kf") || Take(tag, "ko") || Take(tag, "K")) {
      return Syllable(LeadingNumber(tag) * 10, true);
    }
    if (Take(tag, "k")) return Syllable(LeadingNumber(tag) * 10, false);
  }

  void Whole() { Span(0, durationMs_); }

  EventChanges Finish() && { return std::move(changes_); }

 private:
  static bool Take(std::string_view& tag, std::string_view name) {
    if (!tag.starts_with(name)) return false;
    tag.remove_prefix(name.size());
    return true;
  }

  void Span(int64_t fromMs, int64_t toMs) {
    if (fromMs > toMs) std::swap(fromMs, toMs);
    fromMs = std::clamp<int64_t>(fromMs, 0, durationMs_);
    toMs = std::clamp<int64_t>(toMs, 0, durationMs_);
    changes_.spans.push_back({fromMs, toMs});
  }

  void Instant(int64_t atMs) {
    if (atMs > 0 && atMs < durationMs_) changes_.instants.push_back(atMs);
  }

  // A list libass would read otherwise than here may animate anywhere.
  void Fad(const std::optional<std::vector<double>>& n) {
    if (!n || n->size() != 2) return Whole();
    Span(0, Ms((*n)[0]));
    Span(durationMs_ - Ms((*n)[1]), durationMs_);
  }

  void Fade(const std::optional<std::vector<double>>& n) {
    if (!n || n->size() != 7) return Whole();
    Span(Ms((*n)[3]), Ms((*n)[4]));
    Span(Ms((*n)[5]), Ms((*n)[6]));
    for (std::size_t i = 3; i < 7; ++i) Instant(Ms((*n)[i]));
  }

  void Move(const std::optional<std::vector<double>>& n) {
    if (!n || (n->size() != 4 && n->size() != 6)) return Whole();
    int64_t fromMs = n->size() == 6 ? Ms((*n)[4]) : 0;
    int64_t toMs = n->size() == 6 ? Ms((*n)[5]) : 0;
    if (fromMs <= 0 && toMs <= 0) toMs = durationMs_;
    Span(fromMs, toMs);
    Instant(fromMs);
    Instant(toMs);
  }

  void Transform(const std::optional<std::vector<double>>& n) {
    if (!n || n->size() == 0 || n->size() == 1) return Whole();
    const int64_t fromMs = Ms((*n)[0]);
    int64_t toMs = Ms((*n)[1]);
    if (toMs == 0) toMs = durationMs_;
    Span(fromMs, toMs);
    Instant(fromMs);
    Instant(toMs);
  }

  void KaraokeAt(double atMs) { karaokeMs_ = Ms(atMs); }

  // Each syllable starts where the one before ends; a sweep (\kf) changes all through it.
  void Syllable(double lengthMs, bool sweeps) {
    const int64_t fromMs = karaokeMs_;
    karaokeMs_ = Ms(static_cast<double>(karaokeMs_) + lengthMs);
    Instant(fromMs);
    Instant(karaokeMs_);
    if (sweeps) Span(fromMs, karaokeMs_);
  }

  int64_t durationMs_;
  int64_t karaokeMs_ = 0;
  EventChanges changes_;
};

}  // namespace

EventChanges FindEventChanges(std::string_view text, std::string_view effect, int64_t durationMs) {
  ChangeFinder finder(durationMs);
  effect.remove_prefix(std::min(effect.find_first_not_of(" \t"), effect.size()));
  if (common::StartsWithCaseBlind(effect, "banner") ||
      common::StartsWithCaseBlind(effect, "scroll"))
    finder.Whole();
  ForEachBlock(text, [&](std::string_view block) {
    for (std::size_t at = block.find('\\'); at != std::string_view::npos;
         at = block.find('\\', at + 1)) {
      std::string_view tag = block.substr(at + 1);
      tag.remove_prefix(std::min(tag.find_first_not_of(" \t"), tag.size()));
      finder.Tag(tag);
    }
  });
  return std::move(finder).Finish();
}

bool IsBlankEventText(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '{') {
      const std::size_t end = text.find('}', at + 1);
      if (end == std::string_view::npos) return false;
      at = end + 1;
    } else if (c == ' ' || c == '\t') {
      ++at;
    } else if (c == '\\' && at + 1 < text.size() && (text[at + 1] == 'N' || text[at + 1] == 'n')) {
      at += 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace xsub::track
