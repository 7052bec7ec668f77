// PGS segments gathered into display sets and read against the state of their epoch: the objects
// and palettes defined so far, cleared at each epoch start. Each complete display set gives the
// composition it shows, handed on as soon as its end segment is read, so that nothing of the
// stream is listed; one that is damaged goes to the report and is left out.
#ifndef XSUB_TRACK_PGS_PGS_DISPLAY_SETS_H_
#define XSUB_TRACK_PGS_PGS_DISPLAY_SETS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "track/pgs/pgs_palette_versions.h"
#include "track/pgs/pgs_segments.h"
#include "track/stream/disc_stream.h"
#include "xsub/track.hpp"

namespace xsub::track {

// What a display set may hold: two windows, and two objects shown in them (a player's graphics
// plane holds no more).
inline constexpr std::size_t kPgsMaxWindows = 2;
inline constexpr std::size_t kPgsMaxShownObjects = 2;

// An object once all of its segments are in; shared by the compositions that show it.
struct PgsObject {
  uint32_t id = 0;
  int32_t width = 0;
  int32_t height = 0;
  // The run-length bytes of every segment, in order: a view of the stream where one segment
  // holds them all and the stream's bytes are kept, else a view of joined.
  std::span<const uint8_t> code;
  std::vector<uint8_t> joined;
  uint64_t offset = 0;  // of its first segment
};

struct PgsShownObject {
  std::shared_ptr<const PgsObject> object;
  int32_t x = 0;  // in the frame, of the shown (cropped) area's top-left pixel
  int32_t y = 0;
  // The area of the object shown; all of it when not cropped.
  int32_t cropX = 0;
  int32_t cropY = 0;
  int32_t cropWidth = 0;
  int32_t cropHeight = 0;
  bool forced = false;
};

struct PgsComposition {
  uint64_t offset = 0;  // of its presentation composition segment
  uint32_t pts = 0;
  int32_t number = 0;                   // of the display set in the stream, from 1
  std::vector<PgsShownObject> objects;  // at most two; none: the screen is cleared
  // Shared by the compositions between which it does not change; null without objects.
  std::shared_ptr<const PgsPaletteVersion> palette;
  bool paletteUpdate = false;  // the objects before it shown again in a new palette
};

struct PgsFrame {
  int32_t width = 0;
  int32_t height = 0;
};

// Milliseconds of a 90 kHz time, to the nearest.
uint32_t PgsMs(uint32_t pts);

// Hands each composition of the stream to take, in stream order, and returns the stream's frame
// (0 x 0 where no set is read): options' source frame in place of the stream's where given, and
// its fallback for a frame the stream gives as 0 x 0. With viewStream, objects may view the
// stream's bytes, which the caller then keeps as long as they.
PgsFrame ReadPgsCompositions(PgsSegmentReader& segments, const std::string& name,
                             const DiscReadOptions& options, const DiscLimits& limits,
                             bool viewStream, Report& report,
                             const std::function<void(PgsComposition&&)>& take);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_DISPLAY_SETS_H_
