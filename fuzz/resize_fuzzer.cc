// A picture fitted to another frame: any source frame and target up to 2048 pixels a side (a
// shrink past a sixteenth in steps, any enlargement), a crop of it, a picture of any size up to
// 160 x 160 at any place, partly or wholly outside. The resize must give the same pixels from
// whole planes as from bands of rows, lie inside the target frame, hold width x height pixels
// and no colour where nothing shows; AddressSanitizer sees a read or write past a plane.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz_support.h"
#include "track/fit/frame_fit.h"
#include "track/fit/resize_picture.h"

namespace xsub::fuzz {
namespace {

using track::FitGeometry;
using track::ResizedPicture;
using track::ScreenFrame;

uint32_t Side(InputReader& input) { return input.TakeFromBack<uint16_t>() % 2048 + 1; }

void CheckResize(InputReader& input) {
  const ScreenFrame source{Side(input), Side(input)};
  track::VideoFit fit;
  fit.frame = ScreenFrame{Side(input), Side(input)};
  if (input.TakeFromBack<uint8_t>() % 4 == 0) {
    const uint32_t width = input.TakeFromBack<uint16_t>() % source.width + 1;
    const uint32_t height = input.TakeFromBack<uint16_t>() % source.height + 1;
    fit.videoCrop =
        track::VideoCrop{width, height, input.TakeFromBack<uint16_t>() % (source.width - width + 1),
                         input.TakeFromBack<uint16_t>() % (source.height - height + 1)};
  }
  const FitGeometry geometry = track::PlanFit(fit, source);
  const int64_t left = int64_t{input.TakeFromBack<int16_t>()} % 2200;
  const int64_t top = int64_t{input.TakeFromBack<int16_t>()} % 2200;
  track::RgbaPicture picture;
  picture.width = input.TakeFromBack<uint8_t>() % 160 + 1;
  picture.height = input.TakeFromBack<uint8_t>() % 160 + 1;
  const ExactBlock pixels = Repeat(
      input.rest(), input.restSize(),
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
  picture.rgba.assign(pixels.data(), pixels.data() + pixels.size());

  const ResizedPicture whole = track::ResizePicture(picture, left, top, geometry);
  const ResizedPicture banded = track::ResizePicture(picture, left, top, geometry, 0);
  XSUB_FUZZ_CHECK(whole.left == banded.left && whole.top == banded.top &&
                      whole.picture.width == banded.picture.width &&
                      whole.picture.height == banded.picture.height &&
                      whole.picture.rgba == banded.picture.rgba,
                  "%u x %u to %u x %u: bands make other pixels than whole planes", source.width,
                  source.height, geometry.target.width, geometry.target.height);
  if (whole.picture.width == 0) return;
  const auto width = static_cast<std::size_t>(whole.picture.width);
  const auto height = static_cast<std::size_t>(whole.picture.height);
  XSUB_FUZZ_CHECK(whole.picture.height > 0 && whole.picture.rgba.size() == width * height * 4,
                  "a picture of %zu x %zu holds %zu bytes", width, height,
                  whole.picture.rgba.size());
  XSUB_FUZZ_CHECK(whole.left >= 0 && whole.top >= 0 &&
                      int64_t{whole.left} + whole.picture.width <= geometry.target.width &&
                      int64_t{whole.top} + whole.picture.height <= geometry.target.height,
                  "%zu x %zu at %d, %d reaches outside the frame %u x %u", width, height,
                  whole.left, whole.top, geometry.target.width, geometry.target.height);
  for (std::size_t at = 0; at < whole.picture.rgba.size(); at += 4) {
    const uint8_t* pixel = &whole.picture.rgba[at];
    XSUB_FUZZ_CHECK(pixel[3] != 0 || (pixel[0] | pixel[1] | pixel[2]) == 0,
                    "a transparent pixel keeps a colour at %zu", at / 4);
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  xsub::fuzz::InputReader input(data, size);
  xsub::fuzz::CheckResize(input);
  return 0;
}
