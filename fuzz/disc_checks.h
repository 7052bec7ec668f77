// What the two disc readers' fuzz targets check of a stream read in both modes: strict mode
// either throws or gives what keep-going mode gives without a problem; decoding the same stream
// twice gives the same pictures, and as palette indices alone the same indices; every picture
// lies inside the frame, its times in order; and a picture that maps exactly goes into a packet
// that decodes to the same indices and colours.
#ifndef XSUB_FUZZ_DISC_CHECKS_H_
#define XSUB_FUZZ_DISC_CHECKS_H_

#include <cstddef>
#include <functional>
#include <optional>

#include "fuzz_support.h"
#include "track/disc/disc_track.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/picture_encoder.h"
#include "xsub/track.hpp"

namespace xsub::fuzz {

// The frames a fuzzed stream may name reach 3840 x 2160, the largest that discs carry; the
// pixels of a track are held to two such frames, so that a few kilobytes cannot make a run
// decode for long.
inline track::DiscLimits FuzzLimits() { return {3840, 2160, uint64_t{1} << 24}; }

inline void CheckPlan(const track::DiscTrack& disc) {
  XSUB_FUZZ_CHECK(disc.pictures.empty() || (disc.frameWidth > 0 && disc.frameHeight > 0 &&
                                            disc.frameWidth <= FuzzLimits().maxFrameWidth &&
                                            disc.frameHeight <= FuzzLimits().maxFrameHeight),
                  "a frame of %d x %d", disc.frameWidth, disc.frameHeight);
  for (std::size_t i = 0; i < disc.pictures.size(); ++i) {
    const track::PlannedPicture& picture = disc.pictures[i];
    XSUB_FUZZ_CHECK(picture.startMs < picture.endMs, "picture %zu: %u to %u ms", i, picture.startMs,
                    picture.endMs);
    XSUB_FUZZ_CHECK(i == 0 || disc.pictures[i - 1].endMs <= picture.startMs,
                    "picture %zu starts at %u, before the one before it ends", i, picture.startMs);
  }
}

inline void CheckExactPacket(const track::TimedPicture& timed) {
  const track::IndexedPicture& exact = *timed.exact;
  const track::PictureOutcome outcome = track::EncodePicture(timed, track::Reduce{});
  if (!outcome.encoded) return;  // a picture too large for a packet's field is told, not kept
  const track::DecodedPacket decoded = track::DecodePacket(outcome.encoded->packet.bytes(), {});
  XSUB_FUZZ_CHECK(decoded.width == exact.width, "an exact picture changed its width");
  for (int32_t y = 0; y < exact.height; ++y) {
    for (int32_t x = 0; x < exact.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(exact.width) +
                             static_cast<std::size_t>(x);
      XSUB_FUZZ_CHECK(decoded.indices[at] == exact.indices[at], "pixel %d,%d changed", x, y);
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    XSUB_FUZZ_CHECK(decoded.header.palette[i + 1] == exact.colors[i], "colour %zu changed", i);
  }
}

inline void CheckDecoded(const track::DiscTrack& disc, const track::Track& track) {
  for (const track::TimedPicture& timed : track.pictures) {
    const track::RgbaPicture& picture = timed.picture;
    XSUB_FUZZ_CHECK(timed.left >= 0 && timed.top >= 0 && picture.width > 0 && picture.height > 0 &&
                        int64_t{timed.left} + picture.width <= disc.frameWidth &&
                        int64_t{timed.top} + picture.height <= disc.frameHeight,
                    "a %d x %d picture at %d,%d outside the %d x %d frame", picture.width,
                    picture.height, timed.left, timed.top, disc.frameWidth, disc.frameHeight);
    XSUB_FUZZ_CHECK(picture.rgba.size() == static_cast<std::size_t>(picture.width) *
                                               static_cast<std::size_t>(picture.height) * 4,
                    "a picture's pixels are not its size");
    if (timed.exact) CheckExactPacket(timed);
  }
}

// Each picture asked for as its palette indices alone is the one drawn as RGBA, index for
// index (or that RGBA, where objects blend), and fails where that one fails.
inline void CheckIndicesAlone(const track::DiscTrack& disc) {
  for (std::size_t i = 0; i < disc.pictures.size(); ++i) {
    std::optional<track::DecodedDiscPicture> drawn;
    std::optional<track::DecodedDiscPicture> alone;
    try {
      drawn = disc.decode(i, track::DiscPixels::kRgba);
    } catch (const track::TrackError&) {
    }
    try {
      alone = disc.decode(i, track::DiscPixels::kPalettedAlone);
    } catch (const track::TrackError&) {
    }
    XSUB_FUZZ_CHECK(drawn.has_value() == alone.has_value(),
                    "picture %zu fails one way and not the other", i);
    if (!drawn) continue;
    const track::RgbaPicture& rgba = drawn->rgba;
    const track::RgbaPicture& indices = alone->rgba;
    XSUB_FUZZ_CHECK(alone->left == drawn->left && alone->top == drawn->top &&
                        indices.width == rgba.width && indices.height == rgba.height &&
                        alone->exact.has_value() == drawn->exact.has_value(),
                    "picture %zu lies elsewhere as indices alone", i);
    if (!indices.rgba.empty() || !indices.paletted) {
      XSUB_FUZZ_CHECK(indices.rgba == rgba.rgba, "picture %zu: other RGBA", i);
      continue;
    }
    XSUB_FUZZ_CHECK(rgba.paletted && indices.paletted->indices == rgba.paletted->indices &&
                        indices.paletted->palette == rgba.paletted->palette,
                    "picture %zu: other indices than beside its RGBA", i);
  }
}

inline bool SamePictures(const track::Track& a, const track::Track& b) {
  if (a.pictures.size() != b.pictures.size()) return false;
  for (std::size_t i = 0; i < a.pictures.size(); ++i) {
    const track::TimedPicture& x = a.pictures[i];
    const track::TimedPicture& y = b.pictures[i];
    if (x.startMs != y.startMs || x.endMs != y.endMs || x.left != y.left || x.top != y.top ||
        x.picture.rgba != y.picture.rgba || x.exact.has_value() != y.exact.has_value()) {
      return false;
    }
  }
  return true;
}

// read makes the disc track of the input in the report's mode.
inline void CheckBothModes(const std::function<track::DiscTrack(track::Report&)>& read) {
  track::Report lenient;
  lenient.keepGoing = true;
  std::optional<track::Track> kept;
  try {
    const track::DiscTrack disc = read(lenient);
    CheckPlan(disc);
    CheckIndicesAlone(disc);
    kept = track::DecodeDiscTrack(disc, 1, lenient);
    CheckDecoded(disc, *kept);
    const track::Track again = track::DecodeDiscTrack(disc, 1, lenient);
    XSUB_FUZZ_CHECK(SamePictures(*kept, again), "the same stream decoded twice differs");
  } catch (const track::TrackError&) {
    kept.reset();  // a fault of the whole input: no frame, no track
  }
  track::Report strict;
  try {
    const track::DiscTrack disc = read(strict);
    const track::Track track = track::DecodeDiscTrack(disc, 1, strict);
    XSUB_FUZZ_CHECK(kept && lenient.problems.empty(), "strict mode passed what keep-going refused");
    XSUB_FUZZ_CHECK(SamePictures(*kept, track), "strict and keep-going disagree");
  } catch (const track::TrackError& error) {
    XSUB_FUZZ_CHECK(!kept || !lenient.problems.empty(),
                    "strict mode failed on what keep-going passed: %s", error.what());
  }
}

}  // namespace xsub::fuzz

#endif  // XSUB_FUZZ_DISC_CHECKS_H_
