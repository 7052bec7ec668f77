// Composes what a frame shows into one straight-alpha RGBA picture: coverage masks in one
// colour each (as libass renders glyphs, outlines and shadows) cropped to the drawn pixels, or
// RGBA pictures (as image tracks hold them) over the union of their areas, back to front with
// the usual "over" operator.
#ifndef XSUB_TRACK_PICTURE_RGBA_CANVAS_H_
#define XSUB_TRACK_PICTURE_RGBA_CANVAS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cpu/cpu_features.h"
#include "xsub/track.hpp"

namespace xsub::track {

// A coverage mask: alpha[y * stride + x], 0 to 255, in one colour 0xRRGGBBTT where TT is the
// colour's transparency (0 is opaque), as libass gives it.
struct AlphaLayer {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  const uint8_t* alpha = nullptr;
  uint32_t color = 0;
};

struct PlacedPicture {
  int32_t left = 0;
  int32_t top = 0;
  RgbaPicture picture;
};

// The builds of composition: one for any CPU, one with 16-byte vectors where the compiler has
// them. Every build does the same operations in the same order on each channel, so all give the
// same bytes.
enum class CanvasBuild { kPlain, kSse2 };
// Plainest first; composition takes the last one the CPU runs.
inline constexpr cpu::Build<CanvasBuild> kCanvasBuilds[] = {
    {"plain", CanvasBuild::kPlain, cpu::Always},
#if defined(XSUB_HAVE_SSE2)
    {"sse2", CanvasBuild::kSse2, cpu::Always},
#endif
};

// The layers within the frame, cropped to the pixels of alpha above 0; nothing when none is.
std::optional<PlacedPicture> ComposeLayers(std::span<const AlphaLayer> layers, int32_t frameWidth,
                                           int32_t frameHeight);
// The same with the given build, for the tests that hold the builds to each other.
std::optional<PlacedPicture> ComposeLayers(CanvasBuild build, std::span<const AlphaLayer> layers,
                                           int32_t frameWidth, int32_t frameHeight);

// Gives a picture's pixels back once they are done with, so that the next ComposeLayers on the
// same thread reuses their memory: a picture is a few hundred kilobytes, and memory taken from
// and given back to the system that often costs every job a page fault a page.
void RecyclePixels(std::vector<uint8_t>&& rgba);

// rows of rowBytes zero bytes for a picture's pixels, in the memory that RecyclePixels last gave
// back on this thread where it is large enough.
std::vector<uint8_t> PixelBuffer(std::size_t rowBytes, std::size_t rows);
// The same without clearing: its bytes are whatever the memory held, for a caller that writes
// every one.
std::vector<uint8_t> ReusedPixelBuffer(std::size_t rowBytes, std::size_t rows);

// A picture where it is placed, held by someone else.
struct PictureView {
  int32_t left = 0;
  int32_t top = 0;
  const RgbaPicture* picture = nullptr;  // its pixels are width * height * 4 bytes
};

// The pictures over the union of their areas, back to front, uncropped so that a picture's own
// position and transparent border survive. One picture comes back as it is. Only the result is
// held, with a row of work.
PlacedPicture ComposePictures(std::span<const PictureView> pictures);
PlacedPicture ComposePictures(CanvasBuild build, std::span<const PictureView> pictures);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PICTURE_RGBA_CANVAS_H_
