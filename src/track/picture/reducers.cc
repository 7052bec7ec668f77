// The colour reducer as a Reduce: every rendered picture down to palette index 0 and three
// opaque colours.
#include "xsub/track/reducers.hpp"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "common/color.h"
#include "xsub/reduce.hpp"

namespace xsub::track {
namespace {

reduce::Image ImageOf(const RgbaPicture& picture) {
  return {picture.rgba.data(), picture.width, picture.height,
          static_cast<std::size_t>(picture.width) * 4};
}

std::string Hex(const Color& color) {
  return common::FormatRrggbb(color, common::HexCase::kUpper, "#");
}

// "#000000 at 50 % (a box or shadow) shown as nothing"
std::string InkText(const reduce::Ink& ink, const reduce::Palette& colors) {
  std::string text = Hex(ink.color);
  if (ink.alpha < 255) text += " at " + std::to_string((ink.alpha * 100 + 127) / 255) + " %";
  if (!ink.text) text += " (a box or shadow)";
  return text + " shown as " + (ink.index == 0 ? "nothing" : Hex(colors[ink.index - 1u]));
}

// One note for the inks of a picture shown visibly other than they are, or none.
std::vector<std::string> LossNotes(const reduce::Reduction& reduction, bool shared) {
  if (reduction.inksLost.empty()) return {};
  std::string inks;
  for (const reduce::Ink& ink : reduction.inksLost) {
    inks += (inks.empty() ? "" : ", ") + InkText(ink, reduction.colors);
  }
  return {shared ? "the track's shared colours hold no entry near " + inks
                 : "more colours than a packet's three: the text's fill and outline kept, " + inks};
}

// Called on the jobs' threads: it keeps nothing between calls, and the reducer gives the same
// bytes for the same picture and colours before on any thread, which keeps the track the same
// for any job count.
uint32_t Word(const uint8_t* rgba) {
  uint32_t word = 0;
  std::memcpy(&word, rgba, 4);
  return word;
}

// The bytes of a word no pixel reads as: alpha 0 with a colour, where every pixel of alpha 0
// reads as 0.
constexpr uint8_t kNoPixel[4] = {1, 0, 0, 0};

// Whether picture's palette indices give its RGBA pixels exactly (alpha 0 whatever the
// colour counts as one): a step may have changed the pixels since the reader gave both.
bool PalettedGivesPixels(const RgbaPicture& picture) {
  const PalettedPixels& paletted = *picture.paletted;
  const std::size_t pixels =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  if (paletted.indices.size() != pixels || picture.rgba.size() != pixels * 4 ||
      paletted.palette.empty() || paletted.palette.size() > 256) {
    return false;
  }
  // Each colour as the four bytes of a pixel read as one word, 0 for one that shows nothing;
  // past the palette, a word no pixel reads as.
  std::array<uint32_t, 256> wordOf;
  wordOf.fill(Word(kNoPixel));
  for (std::size_t i = 0; i < paletted.palette.size(); ++i) {
    wordOf[i] = paletted.palette[i][3] == 0 ? 0 : Word(paletted.palette[i].data());
  }
  // Every pixel is compared, without a branch a pixel: a picture given both ways matches.
  uint32_t differs = 0;
  const uint8_t* pixel = picture.rgba.data();
  for (const uint8_t index : paletted.indices) {
    const uint32_t word = pixel[3] == 0 ? 0 : Word(pixel);
    differs |= word ^ wordOf[index];
    pixel += 4;
  }
  return differs == 0;
}

// Palette indices alone, without RGBA, are the picture (a disc's reader gave them so).
bool PalettedAlone(const RgbaPicture& picture) {
  return picture.rgba.empty() && picture.paletted &&
         picture.paletted->indices.size() ==
             static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

reduce::Result<reduce::Reduction> ReduceEither(const RgbaPicture& picture,
                                               const reduce::Options& options,
                                               Reduce::PreviousColors previous) {
  if (picture.paletted && (PalettedAlone(picture) || PalettedGivesPixels(picture))) {
    const reduce::IndexedImage image{picture.paletted->indices.data(), picture.width,
                                     picture.height, static_cast<std::size_t>(picture.width),
                                     picture.paletted->palette};
    return previous != nullptr ? reduce::ReduceIndexed(image, options, *previous)
                               : reduce::ReduceIndexed(image, options);
  }
  return previous != nullptr ? reduce::Reduce(ImageOf(picture), options, *previous)
                             : reduce::Reduce(ImageOf(picture), options);
}

IndexedPicture ReduceOne(const RgbaPicture& picture, const reduce::Options& options,
                         Reduce::PreviousColors previous) {
  reduce::Result<reduce::Reduction> reduction = ReduceEither(picture, options, previous);
  if (!reduction) {
    throw TrackError({{},
                      "cannot reduce the colours of a " + std::to_string(picture.width) + " x " +
                          std::to_string(picture.height) +
                          " picture: " + reduction.error().message});
  }
  IndexedPicture indexed;
  indexed.width = reduction->width;
  indexed.height = reduction->height;
  indexed.notes = LossNotes(*reduction, options.colors.has_value());
  for (const reduce::Ink& ink : reduction->inksLost) {
    indexed.noteValues.push_back({ink.color[0], ink.color[1], ink.color[2], ink.alpha});
  }
  indexed.indices = std::move(reduction->indices);
  indexed.colors = reduction->colors;
  return indexed;
}

}  // namespace

Reduce PictureByPictureReducer() {
  return Reduce::TakingPaletted([](const RgbaPicture& picture, Reduce::PreviousColors previous) {
    return ReduceOne(picture, {}, previous);
  });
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
  return Reduce::TakingPaletted(
      [options](const RgbaPicture& picture) { return ReduceOne(picture, options, nullptr); });
}

}  // namespace xsub::track
