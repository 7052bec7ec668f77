#include "codec/packet_encoder.h"

#include <cstddef>
#include <cstring>

#include "codec/field_encoder.h"
#include "codec/packet_format.h"
#include "codec/packet_header.h"
#include "frame/heap.h"
#include "xsub.h"

namespace xsub::codec {
namespace {

using frame::HeapPtr;

// The header and the fields keep the low 16 bits of the geometry; the fields are coded with the
// same 16-bit width and height so that header and data always agree.
uint16_t Low16(int64_t value) { return static_cast<uint16_t>(value & 0xFFFF); }

PacketHeader MakeHeader(int32_t left, int32_t top, uint16_t width, uint16_t height,
                        int32_t fullWidth, int32_t fullHeight, const uint8_t* colors,
                        uint32_t startMs, uint32_t endMs) {
  PacketHeader header{};
  FormatTimestamp(startMs, endMs, header.timestamp);
  header.width = width;
  header.height = height;
  header.left = Low16(left);
  header.top = Low16(top);
  // From the full arguments, then cut: the same bytes as computing modulo 65536.
  header.right = Low16(int64_t{left} + fullWidth - 1);
  header.bottom = Low16(int64_t{top} + fullHeight - 1);
  constexpr uint8_t kBackgroundEntry[kPaletteEntrySize] = {0x00, 0x00, 0xFF};
  std::memcpy(header.palette, kBackgroundEntry, kPaletteEntrySize);
  std::memcpy(header.palette + kPaletteEntrySize, colors, kHostColorsSize);
  return header;
}

// One byte a pixel, for the lines that the fields code: 2 * (height / 2) lines of width pixels.
// That never reaches past (fullWidth * fullHeight) / 2 input bytes, nor the last pixel of an
// odd pixel count, which lies in the uncoded last line.
HeapPtr<uint8_t> Unpack(const uint8_t* pixels, std::size_t pixelCount) {
  HeapPtr<uint8_t> scratch(static_cast<uint8_t*>(frame::HeapAllocate(pixelCount)));
  if (!scratch) return scratch;
  uint8_t* const out = scratch.get();
  for (std::size_t byte = 0; byte < pixelCount / 2; ++byte) {
    out[2 * byte] = static_cast<uint8_t>(pixels[byte] >> 4);
    out[2 * byte + 1] = static_cast<uint8_t>(pixels[byte] & 0x0F);
  }
  return scratch;
}

uint8_t* Fail(int32_t* packetSize) {
  *packetSize = 0;
  return nullptr;
}

}  // namespace

uint8_t* EncodePacket(const uint8_t* pixels, int32_t left, int32_t top, int32_t width,
                      int32_t height, const uint8_t* colors, uint32_t startMs, uint32_t endMs,
                      int32_t* packetSize) noexcept {
  // A negative size would have the fields read and write outside every buffer.
  if (width < 0 || height < 0) return Fail(packetSize);
  const uint16_t codedWidth = Low16(width);
  const uint16_t codedHeight = Low16(height);
  const int32_t linesPerField = codedHeight / 2;
  const std::size_t fieldCapacity = FieldWorstCaseSize(codedWidth, linesPerField);
  const std::size_t blockSize = kHeaderSize + 2 * fieldCapacity;

  HeapPtr<uint8_t> block(static_cast<uint8_t*>(frame::HeapAllocate(blockSize)));
  if (!block) return Fail(packetSize);
  std::memset(block.get(), 0, blockSize);

  const std::size_t codedPixels =
      std::size_t{2} * static_cast<std::size_t>(linesPerField) * codedWidth;
  const HeapPtr<uint8_t> scratch = Unpack(pixels, codedPixels);
  if (!scratch) return Fail(packetSize);

  const int32_t lineStride = 2 * codedWidth;
  uint8_t* const topField = block.get() + kHeaderSize;
  uint8_t* output = topField;
  EncodeField(&output, scratch.get(), lineStride, codedWidth, linesPerField);
  const std::size_t topFieldSize = static_cast<std::size_t>(output - topField);
  if (topFieldSize > kMaxTopFieldSize) return Fail(packetSize);
  EncodeField(&output, scratch.get() + codedWidth, lineStride, codedWidth, linesPerField);
  const std::size_t packetBytes = static_cast<std::size_t>(output - block.get());

  PacketHeader header =
      MakeHeader(left, top, codedWidth, codedHeight, width, height, colors, startMs, endMs);
  header.bottomFieldOffset = static_cast<uint16_t>(topFieldSize);
  WritePacketHeader(header, block.get());

  uint8_t* const packet = static_cast<uint8_t*>(frame::HeapResize(block.get(), packetBytes));
  if (packet == nullptr) return Fail(packetSize);
  (void)block.release();  // resized in place or moved: either way the packet owns it now
  // At most 53 + 2 * 32767 * 32768 bytes, which fits 32 bits.
  *packetSize = static_cast<int32_t>(packetBytes);
  return packet;
}

}  // namespace xsub::codec

extern "C" XSUB_API uint8_t* XSUB_CALL xsub_encode2(const uint8_t* pixels, int32_t left,
                                                    int32_t top, int32_t width, int32_t height,
                                                    const uint8_t* colors, uint32_t startMs,
                                                    uint32_t endMs, int32_t* packetSize) noexcept {
  return xsub::codec::EncodePacket(pixels, left, top, width, height, colors, startMs, endMs,
                                   packetSize);
}

extern "C" XSUB_API uint8_t* XSUB_CALL xsub_encode(const uint8_t* pixels, int32_t left, int32_t top,
                                                   int32_t width, int32_t height,
                                                   uint8_t colorByte1, uint8_t colorByte2,
                                                   uint8_t colorByte3, uint32_t startMs,
                                                   uint32_t endMs, int32_t* packetSize) noexcept {
  // Entry 2 black, entry 3 red.
  const uint8_t colors[xsub::codec::kHostColorsSize] = {
      colorByte1, colorByte2, colorByte3, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};
  return xsub::codec::EncodePacket(pixels, left, top, width, height, colors, startMs, endMs,
                                   packetSize);
}
