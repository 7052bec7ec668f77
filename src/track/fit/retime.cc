#include "track/fit/retime.h"

#include <numeric>
#include <string>
#include <vector>

#include "common/time.h"

namespace xsub::track {

void RetimeTally::Add(const RetimeTally& other) {
  cutAtZero += other.cutAtZero;
  beforeZero += other.beforeZero;
  cutAtLimit += other.cutAtLimit;
  pastLimit += other.pastLimit;
  tooShort += other.tooShort;
}

Retime::Retime(const VideoFit& fit) : shiftMs_(fit.shiftMs) {
  if (!fit.fpsFrom || !fit.fpsTo) return;
  numerator_ = uint64_t{fit.fpsFrom->numerator} * fit.fpsTo->denominator;
  denominator_ = uint64_t{fit.fpsFrom->denominator} * fit.fpsTo->numerator;
  const uint64_t common = std::gcd(numerator_, denominator_);
  numerator_ /= common;
  denominator_ /= common;
}

int64_t Retime::Time(uint32_t ms) const {
  // ParseFps keeps numerators to 10^6 and denominators to 1001, so the product stays
  // below 2^63 for any 32-bit time.
  const uint64_t scaled = (uint64_t{ms} * numerator_ + denominator_ / 2) / denominator_;
  return static_cast<int64_t>(scaled) + shiftMs_;
}

std::optional<ShownSpan> Retime::Apply(ShownSpan span, RetimeTally& tally) const {
  if (!ChangesTimes()) return span;
  int64_t start = Time(span.startMs);
  int64_t end = Time(span.endMs);
  constexpr int64_t kLast = kMaxTimeMs;
  if (end <= 0) {
    ++tally.beforeZero;
    return std::nullopt;
  }
  if (start > kLast) {
    ++tally.pastLimit;
    return std::nullopt;
  }
  if (start < 0) {
    ++tally.cutAtZero;
    start = 0;
  }
  if (end > kLast) {
    ++tally.cutAtLimit;
    end = kLast;
  }
  if (end <= start) {
    ++tally.tooShort;
    return std::nullopt;
  }
  return ShownSpan{static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
}

namespace {

std::string Pictures(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " picture" : " pictures");
}

// "3 pictures moved before 0: 2 left out, 1 cut at 0"
std::string Group(std::size_t leftOut, std::size_t cut, const std::string& where,
                  const std::string& cutText) {
  std::string text = Pictures(leftOut + cut) + " moved " + where + ": ";
  if (leftOut != 0) text += std::to_string(leftOut) + " left out";
  if (leftOut != 0 && cut != 0) text += ", ";
  if (cut != 0) text += std::to_string(cut) + " " + cutText;
  return text;
}

}  // namespace

std::optional<std::string> RetimeNote(const RetimeTally& tally) {
  std::vector<std::string> parts;
  if (tally.beforeZero + tally.cutAtZero != 0) {
    parts.push_back(Group(tally.beforeZero, tally.cutAtZero, "before 0", "cut to start at 0"));
  }
  if (tally.pastLimit + tally.cutAtLimit != 0) {
    const std::string last = common::FormatClock(kMaxTimeMs);
    parts.push_back(Group(tally.pastLimit, tally.cutAtLimit, "past " + last, "cut to end there"));
  }
  if (tally.tooShort != 0) {
    parts.push_back(Pictures(tally.tooShort) +
                    " shorter than a millisecond once retimed: left out");
  }
  if (parts.empty()) return std::nullopt;
  std::string text = "new times: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : "; ") + parts[i];
  return text;
}

}  // namespace xsub::track
