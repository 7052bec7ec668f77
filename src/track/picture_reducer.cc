// The colour reducer as a Reduce: every rendered picture down to palette index 0 and three
// opaque colours.
#include <optional>
#include <string>
#include <utility>

#include "xsub/reduce.hpp"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

reduce::Image ImageOf(const RgbaPicture& picture) {
  return {picture.rgba.data(), picture.width, picture.height,
          static_cast<std::size_t>(picture.width) * 4};
}

// Called on the jobs' threads: it keeps nothing between calls, and the reducer gives the same
// bytes for the same picture on any thread, which keeps the track the same for any job count.
IndexedPicture ReduceOne(const RgbaPicture& picture, const reduce::Options& options) {
  reduce::Result<reduce::Reduction> reduction = reduce::Reduce(ImageOf(picture), options);
  if (!reduction) {
    throw TrackError({{},
                      "cannot reduce the colours of a " + std::to_string(picture.width) + " x " +
                          std::to_string(picture.height) +
                          " picture: " + reduction.error().message});
  }
  IndexedPicture indexed;
  indexed.width = reduction->width;
  indexed.height = reduction->height;
  indexed.indices = std::move(reduction->indices);
  indexed.colors = reduction->colors;
  return indexed;
}

}  // namespace

Reduce PictureByPictureReducer() {
  return [](const RgbaPicture& picture) { return ReduceOne(picture, {}); };
}

Reduce SharedPaletteReducer(const Track& track) {
  reduce::SharedPalette shared;
  for (const TimedPicture& timed : track.pictures) {
    const reduce::Result<std::monostate> added = shared.Add(ImageOf(timed.picture));
    if (!added) {
      throw TrackError(
          {timed.source, "cannot find one palette for the whole track: " + added.error().message +
                             " (without a shared palette, each picture gets its own)"});
    }
  }
  reduce::Options options;
  options.colors = shared.Build();
  return [options](const RgbaPicture& picture) { return ReduceOne(picture, options); };
}

}  // namespace xsub::track
