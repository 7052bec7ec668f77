#include "track/picture/picture_encoder.h"

#include <string>
#include <utility>
#include <vector>

#include "common/time.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/reduction_notes.h"
#include "track/picture/rgba_canvas.h"

namespace xsub::track {
namespace {

// The indices' size against the picture's. An index above 3 is left to the encoder, whose
// packer finds one as it packs, rather than read every index twice.
std::optional<std::string> CheckReducedSize(const IndexedPicture& reduced, int32_t width,
                                            int32_t height) {
  if (reduced.width != width || reduced.height != height || width < 0 || height < 0 ||
      reduced.indices.size() !=
          static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return "the colour reducer returned a picture of another size";
  }
  return std::nullopt;
}

// The input's own indices, with a line of index 0 below an odd last one, by the rule that pads
// RGBA pictures too.
PictureOutcome TakeExact(const TimedPicture& timed, IndexedPicture& indexed) {
  const IndexedPicture& exact = *timed.exact;
  if (const std::optional<std::string> fault = CheckReducedSize(exact, exact.width, exact.height)) {
    return {std::nullopt,
            Problem{timed.source, "the exact picture is malformed: " + *fault},
            std::nullopt,
            {}};
  }
  indexed = exact;
  indexed.height = static_cast<int32_t>(
      xsub::PadToEvenHeight(indexed.indices, static_cast<std::size_t>(indexed.width),
                            static_cast<std::size_t>(indexed.height)));
  return {std::nullopt, std::nullopt, exact.colors, {}};
}

Reduce::PreviousColors ColorsBefore(const TimedPicture& timed, const PictureOutcome* before) {
  if (!timed.continuesPrevious || before == nullptr || !before->colors) return nullptr;
  return &*before->colors;
}

// Reduces timed, whose picture has an even height.
PictureOutcome ReduceEven(const TimedPicture& timed, const Reduce& reduce,
                          const PictureOutcome* before, IndexedPicture& indexed) {
  const RgbaPicture& padded = timed.picture;
  indexed = [&] {
    try {
      return reduce(padded, ColorsBefore(timed, before));
    } catch (const TrackError& error) {
      // A reducer knows the pixels, not where they come from.
      if (!error.problem().place.file.empty()) throw;
      throw TrackError({timed.source, error.problem().message});
    }
  }();
  if (const std::optional<std::string> fault =
          CheckReducedSize(indexed, padded.width, padded.height)) {
    return {std::nullopt, Problem{timed.source, *fault}, std::nullopt, {}};
  }
  std::vector<Problem> notes;
  if (!indexed.notes.empty()) {
    const Place changed = EventChanged(timed, indexed);
    for (const std::string& note : indexed.notes) notes.emplace_back(changed, note);
  }
  return {std::nullopt, std::nullopt, indexed.colors, std::move(notes)};
}

}  // namespace

PictureOutcome ReducePicture(const TimedPicture& timed, const Reduce& reduce,
                             const PictureOutcome* before, IndexedPicture& indexed) {
  if (timed.exact) return TakeExact(timed, indexed);
  // Most pictures have an even height already and need no copy of their pixels.
  if (timed.picture.height % 2 == 0) return ReduceEven(timed, reduce, before, indexed);
  TimedPicture padded = timed;
  PadToEvenHeight(padded.picture);
  return ReduceEven(padded, reduce, before, indexed);
}

PictureOutcome ReducePicture(TimedPicture&& timed, const Reduce& reduce,
                             const PictureOutcome* before, IndexedPicture& indexed) {
  if (timed.exact) return TakeExact(timed, indexed);
  PadToEvenHeight(timed.picture);
  PictureOutcome outcome = ReduceEven(timed, reduce, before, indexed);
  RgbaPicture& done = timed.picture;
  RecyclePixels(std::move(done.rgba.empty() && done.paletted ? done.paletted->indices : done.rgba));
  return outcome;
}

void EncodeReduced(const TimedPicture& timed, const IndexedPicture& indexed,
                   PictureOutcome& outcome) {
  Result<Packet> packet = Encode(Indices{indexed.indices},
                                 Geometry{timed.left, timed.top, indexed.width, indexed.height},
                                 indexed.colors, Interval{timed.startMs, timed.endMs});
  if (!packet) {
    outcome.problem = Problem{timed.source, "cannot encode the picture shown from " +
                                                common::FormatClock(timed.startMs, 2) + ": " +
                                                packet.error().message};
    return;
  }
  outcome.encoded = EncodedPicture{timed.startMs, timed.endMs,        timed.left,  timed.top,
                                   timed.source,  std::move(*packet), timed.forced};
}

PictureOutcome EncodePicture(const TimedPicture& timed, const Reduce& reduce,
                             const PictureOutcome* before) {
  IndexedPicture indexed;
  PictureOutcome outcome = ReducePicture(timed, reduce, before, indexed);
  if (!outcome.problem) EncodeReduced(timed, indexed, outcome);
  return outcome;
}

}  // namespace xsub::track
