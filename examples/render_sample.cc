// A C++ host as a renderer would be: a subtitle drawn one palette index a byte into rows padded
// to 16 bytes, encoded with its three colours, its header read back from the packet's bytes as
// from a file, and the packet decoded into an image of its own size that must match.
#include <cstdio>
#include <vector>
#include <xsub.hpp>

namespace {

// '.' transparent (0), '#' text fill (1), 'o' outline (2), '+' shadow (3).
const char* const kSample[] = {
    "oooooo..oo...", "o####o.o#o...", "o#oo#o.o#o...", "o####o.o#o...",
    "o#oo#o.o#o...", "o#oo#o.o#ooo+", "oooooo+ooooo+", ".++++++.+++++",
};
constexpr int32_t kWidth = 13;
constexpr int32_t kHeight = 8;
constexpr std::size_t kStride = 16;

uint8_t IndexOf(char c) { return c == '#' ? 1 : c == 'o' ? 2 : c == '+' ? 3 : 0; }

// Where pixel (x, y) sits in the rendered rows.
std::size_t Offset(int32_t x, int32_t y) {
  return static_cast<std::size_t>(y) * kStride + static_cast<std::size_t>(x);
}

}  // namespace

int main() {
  std::vector<uint8_t> rendered(kStride * kHeight, 0);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) rendered[Offset(x, y)] = IndexOf(kSample[y][x]);
  }
  const xsub::Result<xsub::Packet> packet = xsub::Encode(
      xsub::Indices{rendered, kStride},
      {.left = 600, .top = 420, .width = kWidth, .height = kHeight},
      {{255, 255, 255}, {32, 32, 32}, {128, 128, 128}}, {.startMs = 1000, .endMs = 3500});
  if (!packet) {
    std::fprintf(stderr, "render_sample: %s\n", packet.error().message.c_str());
    return 1;
  }
  const xsub::Result<xsub::Header> header = xsub::ParseHeader(packet->bytes());
  if (!header) {
    std::fprintf(stderr, "render_sample: %s\n", header.error().message.c_str());
    return 1;
  }
  std::printf("packet of %zu bytes, %.27s, %u x %u at %u,%u, %s\n", packet->size(),
              header->timestamp.data(), header->width, header->height, header->left, header->top,
              header->WellFormed() ? "well formed" : header->problems[0].message.c_str());

  const xsub::Result<xsub::IndexImage> image = xsub::Decode(*packet);
  if (!image) {
    std::fprintf(stderr, "render_sample: %s\n", image.error().message.c_str());
    return 1;
  }
  int mismatches = 0;
  for (int32_t y = 0; y < image->height; ++y) {
    std::printf("  ");
    for (int32_t x = 0; x < image->width; ++x) {
      mismatches += image->At(x, y) != rendered[Offset(x, y)];
      std::putchar(".#o+"[image->At(x, y) & 3]);
    }
    std::printf("\n");
  }
  std::printf("decoded pixels: %s\n", mismatches == 0 ? "all match the rendering" : "DIFFER");
  return mismatches == 0 ? 0 : 1;
}
