#include "track/render/event_areas.h"

#include <algorithm>

namespace xsub::track {
namespace {

bool SameShape(const LayerOutline& a, const LayerOutline& b) {
  return a.width == b.width && a.height == b.height && a.color == b.color;
}

// Whether run is frame's layers from at on, in shape, each moved by the same offset.
bool RunAt(std::span<const LayerOutline> frame, std::size_t at, std::span<const LayerOutline> run) {
  if (run.empty() || run.size() > frame.size() - at) return false;
  const int32_t dx = frame[at].left - run[0].left;
  const int32_t dy = frame[at].top - run[0].top;
  for (std::size_t i = 0; i < run.size(); ++i) {
    const LayerOutline& layer = frame[at + i];
    if (!SameShape(layer, run[i]) || layer.left - run[i].left != dx ||
        layer.top - run[i].top != dy) {
      return false;
    }
  }
  return true;
}

FrameArea Bounds(std::span<const LayerOutline> layers) {
  int32_t left = layers[0].left;
  int32_t top = layers[0].top;
  int32_t right = left + layers[0].width;
  int32_t bottom = top + layers[0].height;
  for (const LayerOutline& layer : layers) {
    left = std::min(left, layer.left);
    top = std::min(top, layer.top);
    right = std::max(right, layer.left + layer.width);
    bottom = std::max(bottom, layer.top + layer.height);
  }
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::vector<LayerOutline> OutlinesOf(std::span<const AlphaLayer> layers) {
  std::vector<LayerOutline> outlines;
  outlines.reserve(layers.size());
  for (const AlphaLayer& layer : layers) {
    outlines.push_back({layer.left, layer.top, layer.width, layer.height, layer.color});
  }
  return outlines;
}

std::optional<std::vector<std::size_t>> MatchEventLayers(
    std::span<const LayerOutline> frame, std::span<const std::vector<LayerOutline>> alone) {
  std::vector<std::size_t> owners(frame.size());
  std::vector<bool> placed(alone.size(), false);
  std::size_t at = 0;
  while (at < frame.size()) {
    // Events of equal layers come in the script's order; a higher layer's come later, so the
    // first event not yet placed whose run starts here is the one.
    std::size_t event = 0;
    while (event < alone.size() && (placed[event] || !RunAt(frame, at, alone[event]))) ++event;
    if (event == alone.size()) return std::nullopt;
    placed[event] = true;
    std::fill_n(owners.begin() + static_cast<std::ptrdiff_t>(at), alone[event].size(), event);
    at += alone[event].size();
  }
  return owners;
}

std::vector<std::optional<FrameArea>> AreasOfOwners(std::span<const LayerOutline> frame,
                                                    std::span<const std::size_t> owners,
                                                    std::size_t events) {
  std::vector<std::optional<FrameArea>> areas(events);
  for (std::size_t i = 0; i < frame.size() && i < owners.size(); ++i) {
    if (owners[i] >= events) continue;
    const FrameArea layer = Bounds(frame.subspan(i, 1));
    std::optional<FrameArea>& area = areas[owners[i]];
    if (!area) {
      area = layer;
      continue;
    }
    const int32_t right = std::max(area->left + area->width, layer.left + layer.width);
    const int32_t bottom = std::max(area->top + area->height, layer.top + layer.height);
    area->left = std::min(area->left, layer.left);
    area->top = std::min(area->top, layer.top);
    area->width = right - area->left;
    area->height = bottom - area->top;
  }
  return areas;
}

bool SameRows(std::span<const LayerOutline> a, std::span<const LayerOutline> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const LayerOutline& x, const LayerOutline& y) {
                      return x.top == y.top && x.height == y.height;
                    });
}

std::optional<std::vector<std::optional<FrameArea>>> MatchEventAreas(
    std::span<const LayerOutline> frame, std::span<const std::vector<LayerOutline>> alone) {
  const std::optional<std::vector<std::size_t>> owners = MatchEventLayers(frame, alone);
  if (!owners) return std::nullopt;
  return AreasOfOwners(frame, *owners, alone.size());
}

}  // namespace xsub::track
