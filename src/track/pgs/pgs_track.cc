#include "track/pgs/pgs_track.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "track/pgs/pgs_compose.h"
#include "track/pgs/pgs_display_sets.h"
#include "track/pgs/pgs_segments.h"

namespace xsub::track {
namespace {

bool SameShown(const PgsShownObject& a, const PgsShownObject& b) {
  return a.x == b.x && a.y == b.y && a.forced == b.forced && a.cropX == b.cropX &&
         a.cropY == b.cropY && a.cropWidth == b.cropWidth && a.cropHeight == b.cropHeight &&
         a.object->width == b.object->width && a.object->height == b.object->height &&
         (a.object == b.object || std::equal(a.object->code.begin(), a.object->code.end(),
                                             b.object->code.begin(), b.object->code.end()));
}

bool SamePalette(const PgsPalette& a, const PgsPalette& b) {
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const PgsPaletteEntry& x = a.entries[i];
    const PgsPaletteEntry& y = b.entries[i];
    if (x.y != y.y || x.cr != y.cr || x.cb != y.cb || x.alpha != y.alpha) return false;
  }
  return true;
}

bool SameObjects(const PgsComposition& a, const PgsComposition& b) {
  if (a.objects.size() != b.objects.size()) return false;
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    if (!SameShown(a.objects[i], b.objects[i])) return false;
  }
  return true;
}

// An acquisition point repeats what is shown so that a player can start there; it changes
// nothing on the screen, so the picture before it goes on.
bool SameScreen(const PgsComposition& a, const PgsComposition& b) {
  return SameObjects(a, b) && (a.objects.empty() || SamePalette(a.palette, b.palette));
}

// The area of the union of what a composition shows, which its picture covers.
uint64_t PictureArea(const PgsComposition& set) {
  int64_t left = INT64_MAX, top = INT64_MAX, right = 0, bottom = 0;
  for (const PgsShownObject& shown : set.objects) {
    left = std::min<int64_t>(left, shown.x);
    top = std::min<int64_t>(top, shown.y);
    right = std::max<int64_t>(right, int64_t{shown.x} + shown.cropWidth);
    bottom = std::max<int64_t>(bottom, int64_t{shown.y} + shown.cropHeight);
  }
  return set.objects.empty() ? 0 : static_cast<uint64_t>((right - left) * (bottom - top));
}

void KeepForcedObjects(std::vector<PgsComposition>& sets) {
  for (PgsComposition& set : sets) {
    std::erase_if(set.objects, [](const PgsShownObject& shown) { return !shown.forced; });
  }
}

// Sets whose time goes back are left out: a track's pictures follow one another.
std::vector<PgsComposition> InTimeOrder(std::vector<PgsComposition>&& sets, const std::string& name,
                                        Report& report) {
  std::vector<PgsComposition> ordered;
  for (PgsComposition& set : sets) {
    if (!ordered.empty() && set.pts < ordered.back().pts) {
      report.Fail({{name},
                   StreamPosition(set.offset, PgsMs(set.pts)) + ": display set " +
                       std::to_string(set.number) + ": its time goes back, before the " +
                       TimeText(PgsMs(ordered.back().pts)) + " of display set " +
                       std::to_string(ordered.back().number)});
      continue;
    }
    ordered.push_back(std::move(set));
  }
  return ordered;
}

}  // namespace

DiscTrack ReadPgsStream(std::span<const uint8_t> bytes, const std::string& name,
                        const DiscReadOptions& options, const DiscLimits& limits, Report& report,
                        std::shared_ptr<const void> owner) {
  const PgsSegments segments = ReadPgsSegments(bytes);
  PgsCompositions read =
      ReadPgsCompositions(segments, name, options, limits, owner != nullptr, report);
  std::vector<PgsComposition> sets = InTimeOrder(std::move(read.sets), name, report);
  if (options.forcedOnly) KeepForcedObjects(sets);
  auto shown = std::make_shared<std::vector<PgsComposition>>();
  DiscTrack track;
  uint64_t pixels = 0;
  track.frameWidth = read.frameWidth;
  track.frameHeight = read.frameHeight;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    PgsComposition& set = sets[i];
    if (set.objects.empty()) continue;
    const uint32_t startMs = PgsMs(set.pts);
    std::size_t next = i + 1;
    while (next < sets.size() && SameScreen(set, sets[next])) ++next;
    const uint32_t endMs = next < sets.size() ? PgsMs(sets[next].pts) : startMs + kOpenEndCapMs;
    if (endMs <= startMs) continue;
    bool forced = false;
    for (const PgsShownObject& object : set.objects) forced = forced || object.forced;
    pixels += PictureArea(set);
    if (pixels > limits.maxTrackPixels) {
      throw TrackError({{name},
                        StreamPosition(set.offset, startMs) + ": display set " +
                            std::to_string(set.number) + ": the pictures so far hold " +
                            std::to_string(pixels) + " pixels, more than the " +
                            std::to_string(limits.maxTrackPixels) + " a track may"});
    }
    // A palette update right after the picture it recolours continues it.
    const bool continues = set.paletteUpdate && !shown->empty() && !track.pictures.empty() &&
                           track.pictures.back().endMs == startMs &&
                           SameObjects(shown->back(), set);
    track.pictures.push_back({startMs,
                              endMs,
                              forced,
                              {name, set.number},
                              StreamPosition(set.offset, startMs),
                              continues});
    shown->push_back(std::move(set));
    i = next - 1;
  }
  const bool bt709 = UsesBt709(track.frameWidth);
  track.decode = [shown, bt709, name, owner](std::size_t index) {
    const PgsComposition& set = (*shown)[index];
    DecodedDiscPicture decoded;
    PlacedPicture picture;
    if (auto fault = ComposePgs(set, bt709, picture)) {
      throw TrackError({{name},
                        StreamPosition(set.offset, PgsMs(set.pts)) + ": display set " +
                            std::to_string(set.number) + ": " + *fault});
    }
    decoded.left = picture.left;
    decoded.top = picture.top;
    decoded.rgba = std::move(picture.picture);
    return decoded;
  };
  return track;
}

}  // namespace xsub::track
