// A bitmap from the input (any width, an even height, palette indices 0 to 3) is encoded, the
// packet is checked as a host would read it (its size, the header's fields, bottomFieldOffset,
// a block of exactly that size), and decoded with what the header says into a bitmap of exactly
// its size, which must then hold every pixel that went in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "reference/reference_encoder.h"
#include "xsub.h"

namespace xsub::fuzz {
namespace {

// The encoder is held against a reference encoder for sizes and against its own decoder for
// pixels. Input bytes first settle geometry, colours, times and two option bits, and what remains
// becomes the pixels; the reference's two field sizes then predict whether a packet is due and how
// long it is. This cap on pixels bounds the work of one run: at width 65535 it admits heights up
// to 8 (524280 pixels), and larger pictures are skipped.
constexpr int64_t kMaxPixels = int64_t{1} << 19;
constexpr std::size_t kHeaderSize = 53;

unsigned Le16(const uint8_t* at) { return at[0] | (unsigned{at[1]} << 8); }
// Masking keeps the two's complement, so a left of -5 is expected in the header as 65531.
unsigned Low16(int64_t value) { return static_cast<unsigned>(value & 0xFFFF); }

uint8_t PixelAt(const uint8_t* packed, int64_t index) {
  return static_cast<uint8_t>(index % 2 == 0 ? packed[index / 2] >> 4 : packed[index / 2] & 0x0F);
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub::fuzz;
  InputReader input(data, size);
  const uint8_t flags = input.Take<uint8_t>();
  // Mostly small enough to be quick; one time in eight up to the widest the header holds.
  const bool large = (flags & 7) == 7;
  const int32_t width = large ? input.Take<uint16_t>() : input.Take<uint16_t>() % 700;
  // Doubling keeps the height even because the encoder drops the last line of an odd one, which
  // could not come back. It also makes the pixel count even, so halving it gives the exact byte
  // count.
  const int32_t height = 2 * (input.Take<uint8_t>() % (large ? 64 : 12));
  const int32_t left = input.Take<int32_t>();
  const int32_t top = input.Take<int32_t>();
  const uint32_t startMs = input.Take<uint32_t>();
  const uint32_t endMs = input.Take<uint32_t>();
  ExactBlock colors(9);
  input.TakeBytes(colors.data(), 9);
  const bool hideIndex0 = (flags & 8) != 0;
  const bool offsetsFromPacketStart = (flags & 16) != 0;

  const int64_t pixelCount = int64_t{width} * height;
  if (pixelCount > kMaxPixels) return 0;
  ExactBlock pixels =
      Repeat(input.rest(), input.restSize(), static_cast<std::size_t>(pixelCount / 2));
  // Keeps the low two bits of each nibble, so both pixels of a byte are valid indices: 0xFE
  // becomes 0x32, indices 3 and 2.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels.data()[i] &= 0x33;

  const std::size_t topSize =
      xsub::reference::ReferenceField(pixels.data(), width, height, 0).size();
  const std::size_t bottomSize =
      xsub::reference::ReferenceField(pixels.data(), width, height, 1).size();

  // Starts at -1 so that a refusal must really store 0 to pass the check below.
  int32_t packetSize = -1;
  // The deleter hands the packet back to the library's heap on each return path.
  const std::unique_ptr<uint8_t, void (*)(uint8_t*)> packet(
      xsub_encode2(pixels.data(), left, top, width, height, colors.data(), startMs, endMs,
                   &packetSize),
      [](uint8_t* block) { freemem(block); });
  // Only the top field is limited, since its length is the 16-bit bottomFieldOffset. Refusal is
  // then the correct outcome and ends the run.
  if (topSize > 0xFFFF) {
    XSUB_FUZZ_CHECK(packet == nullptr && packetSize == 0,
                    "%d x %d: a top field of %zu bytes cannot be located, yet a packet came", width,
                    height, topSize);
    return 0;
  }
  XSUB_FUZZ_CHECK(packet != nullptr, "%d x %d: no packet", width, height);
  const std::size_t expectedSize = kHeaderSize + topSize + bottomSize;
  XSUB_FUZZ_CHECK(packetSize >= 0 && static_cast<std::size_t>(packetSize) == expectedSize,
                  "%d x %d: packetSize %d, expected %zu", width, height, packetSize, expectedSize);
  XSUB_FUZZ_CHECK(HasExactSize(packet.get(), expectedSize),
                  "%d x %d: the packet's block is not exactly %zu bytes", width, height,
                  expectedSize);

  const uint8_t* const header = packet.get();
  // The sums for right and bottom are made in 64 bits because left and top may lie near the
  // int32_t limits. A width of 0 at left 0 gives a right of 65535.
  const struct {
    const char* name;
    std::size_t offset;
    unsigned expected;
  } fields[] = {
      {"width", 27, Low16(width)},
      {"height", 29, Low16(height)},
      {"left", 31, Low16(left)},
      {"top", 33, Low16(top)},
      {"right", 35, Low16(int64_t{left} + width - 1)},
      {"bottom", 37, Low16(int64_t{top} + height - 1)},
      {"bottomFieldOffset", 39, static_cast<unsigned>(topSize)},
  };
  for (const auto& field : fields) {
    XSUB_FUZZ_CHECK(Le16(header + field.offset) == field.expected, "%d x %d: %s is %u, not %u",
                    width, height, field.name, Le16(header + field.offset), field.expected);
  }
  const uint8_t background[3] = {0x00, 0x00, 0xFF};
  XSUB_FUZZ_CHECK(std::memcmp(header + 41, background, 3) == 0 &&
                      std::memcmp(header + 44, colors.data(), 9) == 0,
                  "%d x %d: the palette is wrong", width, height);

  // As a host draws it: everything from the header, into a bitmap just large enough.
  const int32_t codedWidth = static_cast<int32_t>(Le16(header + 27));
  const int32_t codedHeight = static_cast<int32_t>(Le16(header + 29));
  const int32_t bottomFieldOffset = static_cast<int32_t>(Le16(header + 39));
  // An odd width is rounded up to whole bytes: 5 pixels become 6, in rows of 3 bytes.
  const int32_t bitmapWidth = codedWidth + codedWidth % 2;
  const std::size_t rowBytes = static_cast<std::size_t>(bitmapWidth / 2);
  ExactBlock bitmap(rowBytes * static_cast<std::size_t>(codedHeight));
  // No palette index is 0xE, so a pixel the decoder fails to write shows up as a mismatch.
  std::memset(bitmap.data(), 0xEE, bitmap.size());

  SubBitmapInfo info{};
  // Both bases describe the same bytes: with 53 the top field starts at 0, with 0 it starts at 53,
  // and dataEnd shifts alike.
  const int32_t base = offsetsFromPacketStart ? 0 : static_cast<int32_t>(kHeaderSize);
  info.rleData = packet.get() + base;
  info.topFieldStart = static_cast<int32_t>(kHeaderSize) - base;
  info.bottomFieldStart = info.topFieldStart + bottomFieldOffset;
  info.dataEnd = packetSize - base;
  // Hidden index-0 pixels are drawn as 0 and shown ones as backgroundIndex, which must be 0 here,
  // so one expected picture serves both settings.
  info.colorShown[0] = hideIndex0 ? 0 : 1;
  info.colorShown[1] = info.colorShown[2] = info.colorShown[3] = 1;
  info.width = codedWidth;
  info.height = codedHeight;
  info.bitmap = bitmap.data();
  info.bitmapWidth = bitmapWidth;
  info.bitmapHeight = codedHeight;
  GetSubBitmap(&info);
  XSUB_FUZZ_CHECK(info.backgroundIndex == 0, "backgroundIndex %d", info.backgroundIndex);

  for (int32_t row = 0; row < codedHeight; ++row) {
    for (int32_t x = 0; x < bitmapWidth; ++x) {
      const uint8_t byte =
          bitmap.data()[static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(x / 2)];
      const uint8_t decoded = static_cast<uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
      // The pad pixel that completes a row of odd width is drawn as 0.
      const uint8_t expected =
          x < width ? PixelAt(pixels.data(), int64_t{row} * width + x) : uint8_t{0};
      XSUB_FUZZ_CHECK(decoded == expected, "%d x %d: pixel %d of row %d is %u, not %u", width,
                      height, x, row, decoded, expected);
    }
  }
  return 0;
}
