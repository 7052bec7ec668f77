// The C and C++ side of bench/faces_bench.py: the same picture encoded and drawn through the C
// calls, the C++ face and the machine's limits (one read and one write of the index bytes), best
// of many runs, so that the script can set the faces' times beside them.
// Usage: xsub_faces_baseline INDICES_FILE WIDTH HEIGHT RUNS
// The file holds WIDTH * HEIGHT bytes, one palette index a byte, rows back to back. Prints one
// "name microseconds" line per case.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <xsub.hpp>

namespace {

template <typename Run>
double BestMicroseconds(int runs, Run&& run) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

std::vector<uint8_t> Packed(const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> packed((indices.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    packed[i / 2] =
        static_cast<uint8_t>(packed[i / 2] | (i % 2 == 0 ? indices[i] << 4 : indices[i]));
  }
  return packed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s INDICES_FILE WIDTH HEIGHT RUNS\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<uint8_t> indices{std::istreambuf_iterator<char>(file), {}};
  const int32_t width = std::atoi(argv[2]);
  const int32_t height = std::atoi(argv[3]);
  const int runs = std::atoi(argv[4]);
  if (width <= 0 || height <= 0 || indices.size() != std::size_t(width) * std::size_t(height)) {
    std::fprintf(stderr, "%s does not hold %d x %d indices\n", argv[1], width, height);
    return 2;
  }
  const std::vector<uint8_t> packed = Packed(indices);
  const uint8_t colors[9] = {255, 255, 255, 0, 0, 0, 128, 128, 128};
  const xsub::Geometry geometry{0, 0, width, height};
  const xsub::Colors palette{{255, 255, 255}, {0, 0, 0}, {128, 128, 128}};

  // One pass over the index bytes, for a byte they lack: the read a packer cannot do without.
  std::printf("read_indices %.3f\n", BestMicroseconds(runs, [&] {
                const void* found = std::memchr(indices.data(), 0xA5, indices.size());
                asm volatile("" : : "g"(found) : "memory");
              }));
  std::printf("encode_packed %.3f\n", BestMicroseconds(runs, [&] {
                int32_t size = 0;
                freemem(xsub_encode2(packed.data(), 0, 0, width, height, colors, 0, 1000, &size));
              }));
  std::printf("encode_indices %.3f\n", BestMicroseconds(runs, [&] {
                (void)xsub::Encode(xsub::Indices{indices, 0}, geometry, palette, {0, 1000});
              }));

  const xsub::Packet packet = *xsub::Encode(packed, geometry, palette, {0, 1000});
  SubBitmapInfo info;
  (void)xsub_prepare_draw(packet.data(), packet.size(), &info);
  std::vector<uint8_t> bitmap(packed.size());
  info.bitmap = bitmap.data();
  info.bitmapWidth = width;
  info.bitmapHeight = height;
  info.left = 0;
  info.top = 0;
  std::printf("decode %.3f\n", BestMicroseconds(runs, [&] { GetSubBitmap(&info); }));
  // One write of the index bytes, which a drawing into one index a byte adds to the decoder.
  std::vector<uint8_t> drawn(indices.size());
  std::printf("write_indices %.3f\n", BestMicroseconds(runs, [&] {
                std::memset(drawn.data(), 1, drawn.size());
                asm volatile("" : : "g"(drawn.data()) : "memory");
              }));
  std::printf("decode_into %.3f\n", BestMicroseconds(runs, [&] {
                (void)xsub::DecodeInto(packet.bytes(), xsub::kAllShown, drawn);
              }));
  if (drawn != indices) {
    std::fprintf(stderr, "DecodeInto did not give the picture back\n");
    return 1;
  }
  return 0;
}
