#include "xsub/track_reducer.h"

#include <optional>
#include <string>
#include <utility>

#include "xsub/reduce.hpp"
#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

reduce::Image ImageOf(const track::RgbaPicture& picture) {
  return {picture.rgba.data(), picture.width, picture.height,
          static_cast<std::size_t>(picture.width) * 4};
}

// Called on the jobs' threads: it keeps nothing between calls, and the reducer gives the same
// bytes for the same picture on any thread, which keeps the track the same for any job count.
track::IndexedPicture ReduceOne(const track::RgbaPicture& picture, const reduce::Options& options) {
  reduce::Result<reduce::Reduction> reduction = reduce::Reduce(ImageOf(picture), options);
  if (!reduction) {
    throw ToolError("cannot reduce the colours of a " + std::to_string(picture.width) + " x " +
                    std::to_string(picture.height) + " picture: " + reduction.error().message);
  }
  track::IndexedPicture indexed;
  indexed.width = reduction->width;
  indexed.height = reduction->height;
  indexed.indices = std::move(reduction->indices);
  indexed.colors = reduction->colors;
  return indexed;
}

}  // namespace

track::Reduce PictureByPictureReducer() {
  return [](const track::RgbaPicture& picture) { return ReduceOne(picture, {}); };
}

track::Reduce SharedPaletteReducer(const track::Track& track) {
  reduce::SharedPalette shared;
  for (const track::TimedPicture& timed : track.pictures) {
    const reduce::Result<std::monostate> added = shared.Add(ImageOf(timed.picture));
    if (!added) {
      throw ToolError("cannot find one palette for the whole track: " + added.error().message +
                      " (without --shared-palette, each picture gets its own)");
    }
  }
  reduce::Options options;
  options.colors = shared.Build();
  return [options](const track::RgbaPicture& picture) { return ReduceOne(picture, options); };
}

}  // namespace xsub::tool
