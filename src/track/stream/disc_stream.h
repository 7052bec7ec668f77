// What the disc readers (PGS, VobSub) share: the pictures of a stream as a reader plans them.
// Times, place and size come from the stream's headers at once; the pixels are decoded only
// when a picture is asked for, on any thread, so that a film's track is never held whole as
// pixels. Below the readers and the dispatcher that chooses one, including neither.
#ifndef XSUB_TRACK_STREAM_DISC_STREAM_H_
#define XSUB_TRACK_STREAM_DISC_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "track/directory/manifest.h"
#include "xsub/track.hpp"

namespace xsub::track {

// What decoding one picture gives: an exactly indexed picture where the stream's own inks fit a
// packet as they are, RGBA (for the reducer) otherwise.
struct DecodedDiscPicture {
  int32_t left = 0;
  int32_t top = 0;
  RgbaPicture rgba;  // empty when exact is given
  std::optional<IndexedPicture> exact;
};

// How a picture the stream holds as palette indices is asked for: drawn as RGBA (with the
// indices beside it), or as the indices alone for a reducer that takes them
// (Reduce::TakesPaletted), with an entry that shows nothing among its colours. A picture that
// is no palette's (two objects blended) comes as RGBA either way.
enum class DiscPixels { kRgba, kPalettedAlone };

struct PlannedPicture {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  bool forced = false;
  Place source;
  // Where the picture starts in the stream, for messages: "byte 4096, 0:01:02.345".
  std::string where;
  // The same objects as the picture before it, from its end, in a new palette (a fade): its
  // reduction is given that picture's colours, so that they do not shift within the fade.
  bool continuesPrevious = false;
};

// Bounds on what one stream may make a reader do, beyond what its file size bounds already.
struct DiscLimits {
  // The largest frame a stream may name; pictures lie within it.
  int32_t maxFrameWidth = 8192;
  int32_t maxFrameHeight = 4320;
  // The pixels of all pictures together. A few bytes of a PGS stream show an object again with
  // a new palette, so the stream's size alone does not bound the decoding; a film of 1,500
  // full 4K frames needs a third of this.
  uint64_t maxTrackPixels = uint64_t{1} << 35;
  // Each picture costs its plan until the track is written: no more than a track directory
  // holds, however few bytes of a stream make one.
  std::size_t maxPictures = kMaxManifestPackets;
};

struct DiscTrack {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::string language;                  // as the index names the track ("fr"), empty for none
  std::vector<PlannedPicture> pictures;  // in time order, none overlapping another
  // Decodes picture i; safe to call from several threads at once. Throws TrackError naming the
  // picture's place when its pixel data is damaged.
  std::function<DecodedDiscPicture(std::size_t, DiscPixels)> decode;
};

// "byte 4096, 0:01:02.345", how faults of a stream say where they are.
std::string StreamPosition(uint64_t byteOffset, uint32_t ms);

// A picture shown until a later one replaces it, or until nothing does: at most this long.
inline constexpr uint32_t kOpenEndCapMs = 10000;

}  // namespace xsub::track

#endif  // XSUB_TRACK_STREAM_DISC_STREAM_H_
