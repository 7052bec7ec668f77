#include "track/picture/picture_encoder.h"

#include <string>
#include <vector>

#include "track/directory/manifest.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/rgba_canvas.h"

namespace xsub::track {
namespace {

std::optional<std::string> CheckReduced(const IndexedPicture& reduced, int32_t width,
                                        int32_t height) {
  if (reduced.width != width || reduced.height != height || width < 0 || height < 0 ||
      reduced.indices.size() !=
          static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return "the colour reducer returned a picture of another size";
  }
  for (const uint8_t index : reduced.indices) {
    if (index > 3) return "the colour reducer returned an index above 3";
  }
  return std::nullopt;
}

PictureOutcome EncodeIndexed(const TimedPicture& timed, const IndexedPicture& indexed) {
  Result<Packet> packet = Encode(Indices{indexed.indices},
                                 Geometry{timed.left, timed.top, indexed.width, indexed.height},
                                 indexed.colors, Interval{timed.startMs, timed.endMs});
  if (!packet) {
    return {std::nullopt,
            Problem{timed.source, "cannot encode the picture shown from " +
                                      TimeText(timed.startMs) + ": " + packet.error().message},
            indexed.colors,
            {}};
  }
  return {EncodedPicture{timed.startMs, timed.endMs, timed.left, timed.top, timed.source,
                         std::move(*packet), timed.forced},
          std::nullopt,
          indexed.colors,
          {}};
}

// The input's own indices, with a transparent line below an odd last one, as PadToEvenHeight
// does for RGBA.
PictureOutcome EncodeExact(const TimedPicture& timed) {
  const IndexedPicture& exact = *timed.exact;
  if (const std::optional<std::string> fault = CheckReduced(exact, exact.width, exact.height)) {
    return {std::nullopt,
            Problem{timed.source, "the exact picture is malformed: " + *fault},
            std::nullopt,
            {}};
  }
  if (exact.height % 2 == 0) return EncodeIndexed(timed, exact);
  IndexedPicture padded = exact;
  ++padded.height;
  padded.indices.resize(padded.indices.size() + static_cast<std::size_t>(padded.width), 0);
  return EncodeIndexed(timed, padded);
}

Reduce::PreviousColors ColorsBefore(const TimedPicture& timed, const PictureOutcome* before) {
  if (!timed.continuesPrevious || before == nullptr || !before->colors) return nullptr;
  return &*before->colors;
}

// Reduces and encodes timed, whose picture has an even height.
PictureOutcome EncodeEven(const TimedPicture& timed, const Reduce& reduce,
                          const PictureOutcome* before) {
  const RgbaPicture& padded = timed.picture;
  const IndexedPicture reduced = [&] {
    try {
      return reduce(padded, ColorsBefore(timed, before));
    } catch (const TrackError& error) {
      // A reducer knows the pixels, not where they come from.
      if (!error.problem().place.file.empty()) throw;
      throw TrackError({timed.source, error.problem().message});
    }
  }();
  if (const std::optional<std::string> fault = CheckReduced(reduced, padded.width, padded.height)) {
    return {std::nullopt, Problem{timed.source, *fault}, std::nullopt, {}};
  }
  std::vector<Problem> notes;
  for (const std::string& note : reduced.notes) notes.emplace_back(timed.source, note);
  Result<Packet> packet =
      Encode(Indices{reduced.indices}, Geometry{timed.left, timed.top, padded.width, padded.height},
             reduced.colors, Interval{timed.startMs, timed.endMs});
  if (!packet) {
    return {std::nullopt,
            Problem{timed.source, "cannot encode the picture shown from " +
                                      TimeText(timed.startMs) + ": " + packet.error().message},
            reduced.colors, std::move(notes)};
  }
  return {EncodedPicture{timed.startMs, timed.endMs, timed.left, timed.top, timed.source,
                         std::move(*packet), timed.forced},
          std::nullopt, reduced.colors, std::move(notes)};
}

}  // namespace

PictureOutcome EncodePicture(const TimedPicture& timed, const Reduce& reduce,
                             const PictureOutcome* before) {
  if (timed.exact) return EncodeExact(timed);
  // Most pictures have an even height already and need no copy of their pixels.
  if (timed.picture.height % 2 == 0) return EncodeEven(timed, reduce, before);
  TimedPicture padded = timed;
  PadToEvenHeight(padded.picture);
  return EncodeEven(padded, reduce, before);
}

PictureOutcome EncodePicture(TimedPicture&& timed, const Reduce& reduce,
                             const PictureOutcome* before) {
  if (timed.exact) return EncodeExact(timed);
  PadToEvenHeight(timed.picture);
  PictureOutcome outcome = EncodeEven(timed, reduce, before);
  RecyclePixels(std::move(timed.picture.rgba));
  return outcome;
}

}  // namespace xsub::track
