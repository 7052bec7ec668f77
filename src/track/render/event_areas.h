// Which event drew which layers of a frame. libass gives a frame's layers without their events;
// each event's own layers come back, in the same order and of the same sizes and colours, when
// it is rendered alone (moved as a whole where it would collide with another), and the frame's
// layers are the events' runs one after another. Matching the runs tells each event's area, so
// that what is said of a part of a picture names the event that drew it.
#ifndef XSUB_TRACK_RENDER_EVENT_AREAS_H_
#define XSUB_TRACK_RENDER_EVENT_AREAS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "track/picture/rgba_canvas.h"

namespace xsub::track {

// What is kept of a layer once its pixels are gone.
struct LayerOutline {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t color = 0;
};

std::vector<LayerOutline> OutlinesOf(std::span<const AlphaLayer> layers);

struct FrameArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const FrameArea&) const = default;
};

// For each layer of frame, the event whose layers rendered alone (alone[e]) it belongs to;
// nothing where frame is not the events' runs one after another.
std::optional<std::vector<std::size_t>> MatchEventLayers(
    std::span<const LayerOutline> frame, std::span<const std::vector<LayerOutline>> alone);

// The area each of events events covers in frame, its layers those owners names.
std::vector<std::optional<FrameArea>> AreasOfOwners(std::span<const LayerOutline> frame,
                                                    std::span<const std::size_t> owners,
                                                    std::size_t events);

// Whether two frames' layers lie in the same rows, one for one: a karaoke sweep or a fade, whose
// layers keep to their events, rather than a move or an event come or gone.
bool SameRows(std::span<const LayerOutline> a, std::span<const LayerOutline> b);

// For each event, its layers rendered alone (alone[e]), the frame's area it covers in frame,
// or nothing where it drew nothing; nothing at all where frame is not the events' runs one after
// another.
std::optional<std::vector<std::optional<FrameArea>>> MatchEventAreas(
    std::span<const LayerOutline> frame, std::span<const std::vector<LayerOutline>> alone);

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_EVENT_AREAS_H_
