// Times moved by a shift and scaled from one frame rate to another, exactly: every time is
// multiplied by the rates' fraction and rounded to the millisecond once, then shifted, so that
// no step's rounding adds to another's.
#ifndef XSUB_TRACK_FIT_RETIME_H_
#define XSUB_TRACK_FIT_RETIME_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "xsub/track/problem.hpp"
#include "xsub/track/video_fit.hpp"

namespace xsub::track {

struct ShownSpan {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  friend bool operator==(const ShownSpan&, const ShownSpan&) = default;
};

// What retiming did to the pictures it was given, for the one note that tells it.
struct RetimeTally {
  std::size_t cutAtZero = 0;   // began before 0, shown from 0
  std::size_t beforeZero = 0;  // ended at or before 0: left out
  std::size_t cutAtLimit = 0;  // ended past 99:59:59.999, shown to it
  std::size_t pastLimit = 0;   // began past it: left out
  std::size_t tooShort = 0;    // shorter than a millisecond once rounded: left out
  std::size_t LeftOut() const { return beforeZero + pastLimit + tooShort; }
  void Add(const RetimeTally& other);
};

class Retime {
 public:
  // fit's rates, both or neither, and shift as CheckVideoFit allows them.
  explicit Retime(const VideoFit& fit);

  bool ChangesTimes() const { return shiftMs_ != 0 || numerator_ != denominator_; }
  // The span a picture shown over span is shown over after retiming, or nothing when it leaves
  // the range a packet holds; tally counts what was cut or left out.
  std::optional<ShownSpan> Apply(ShownSpan span, RetimeTally& tally) const;
  // One time, unclamped: ms * from / to rounded half up, plus the shift.
  int64_t Time(uint32_t ms) const;

 private:
  int64_t shiftMs_ = 0;
  // from / to in lowest terms: from's numerator times to's denominator, over the other two.
  uint64_t numerator_ = 1;
  uint64_t denominator_ = 1;
};

// "3 pictures moved before 0:00:00.000 by the shift: 2 left out, 1 cut at 0" and the like, or
// nothing when the tally holds nothing.
std::optional<std::string> RetimeNote(const RetimeTally& tally);

}  // namespace xsub::track

#endif  // XSUB_TRACK_FIT_RETIME_H_
