#include "codec/encode/packet_encoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/encode/packed_line_encoder.h"
#include "codec/format/packet_format.h"
#include "codec/format/packet_header.h"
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

// The packet under construction: a block of the library heap, grown as the fields are coded so
// that it stays within twice the bytes written (or the first 64 KiB), never zero-filled.
class PacketBuffer {
 public:
  // limit: the most the packet can need, its worst case and the writer's slack.
  explicit PacketBuffer(std::size_t limit) : limit_(limit) {}

  bool Start(std::size_t size) {
    capacity_ = std::min(limit_, std::max(size, kFirstCapacity));
    block_.reset(static_cast<uint8_t*>(frame::HeapAllocate(capacity_)));
    size_ = size;
    return block_ != nullptr;
  }
  // Room for `bytes` more; false when the heap has none, the block then being unchanged.
  bool Reserve(std::size_t bytes) {
    if (capacity_ - size_ >= bytes) return true;
    const std::size_t capacity = std::min(limit_, std::max(2 * size_, size_ + bytes));
    void* const grown = frame::HeapResize(block_.get(), capacity);
    if (grown == nullptr) return false;
    (void)block_.release();  // moved or not, grown is the block now
    block_.reset(static_cast<uint8_t*>(grown));
    capacity_ = capacity;
    return true;
  }
  uint8_t* data() const { return block_.get(); }
  uint8_t* end() const { return block_.get() + size_; }
  std::size_t size() const { return size_; }
  void Grow(std::size_t bytes) { size_ += bytes; }
  // The block cut to the packet's size, handed over; null when the heap refuses.
  uint8_t* Finish() {
    auto* const packet = static_cast<uint8_t*>(frame::HeapResize(block_.get(), size_));
    if (packet != nullptr) (void)block_.release();
    return packet;
  }

 private:
  static constexpr std::size_t kFirstCapacity = std::size_t{64} << 10;
  HeapPtr<uint8_t> block_;
  std::size_t limit_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// Whether the width pixels from first and from second are the same; first and second are both
// even or both odd, so that the bytes between their first and last nibbles line up.
bool SamePixels(const PackedPixels& pixels, uint64_t first, uint64_t second, uint32_t width) {
  const uint8_t* a = pixels.bytes + first / 2;
  const uint8_t* b = pixels.bytes + second / 2;
  uint64_t count = width;
  if (first % 2 != 0) {
    if (((*a ^ *b) & 0x0F) != 0) return false;
    ++a;
    ++b;
    --count;
  }
  const auto whole = static_cast<std::size_t>(count / 2);
  if (whole != 0 && std::memcmp(a, b, whole) != 0) return false;
  return count % 2 == 0 || ((a[whole] ^ b[whole]) & 0xF0) == 0;
}

// Below this a line is a few runs, which the line coder passes over about as fast as the
// comparison would: a line of one colour, a margin and a few strokes.
constexpr std::size_t kCodeWorthCopying = 16;

// Codes the lines firstLine, firstLine + 2, ... of the packed bitmap behind what the packet
// holds; false when the heap cannot grow the packet or when the field passes sizeLimit bytes.
// A line's code depends on its pixels alone and starts on a byte, so a line that repeats the
// one before it in the field (the gaps between lines of text, boxes, straight strokes) takes
// a copy of that line's code rather than being coded again.
bool EncodeFieldLines(PacketBuffer& packet, const PackedPixels& pixels, uint32_t width,
                      int32_t lineCount, int32_t firstLine, std::size_t sizeLimit) {
  const std::size_t fieldStart = packet.size();
  const std::size_t room = LineWorstCaseSize(width) + kWideStoreSlack;
  const uint64_t lineStep = 2 * uint64_t{width};
  std::size_t codeStart = 0;  // where the line before's code starts in the packet
  std::size_t codeSize = 0;
  for (int32_t line = 0; line < lineCount; ++line) {
    if (!packet.Reserve(room)) return false;
    const uint64_t firstPixel = (2 * uint64_t(line) + uint64_t(firstLine)) * width;
    const std::size_t start = packet.size();
    if (codeSize >= kCodeWorthCopying &&
        SamePixels(pixels, firstPixel - lineStep, firstPixel, width)) {
      // Reserve may have moved the block: the offset, not a pointer, finds the code.
      std::memcpy(packet.end(), packet.data() + codeStart, codeSize);
    } else {
      codeSize = EncodePackedLine(pixels, firstPixel, width, packet.end());
    }
    packet.Grow(codeSize);
    codeStart = start;
    if (packet.size() - fieldStart > sizeLimit) return false;
  }
  return true;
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
  const std::size_t fieldCapacity =
      static_cast<std::size_t>(linesPerField) * LineWorstCaseSize(codedWidth);
  PacketBuffer packet(kHeaderSize + 2 * fieldCapacity + kWideStoreSlack);
  if (!packet.Start(kHeaderSize)) return Fail(packetSize);

  // The coded lines are 2 * (height / 2) lines of the 16-bit width: never more than the
  // (width * height) / 2 bytes the host provides, nor the unread last pixel of an odd count.
  const PackedPixels pixelBytes = {pixels, static_cast<std::size_t>(linesPerField) * codedWidth};
  if (!EncodeFieldLines(packet, pixelBytes, codedWidth, linesPerField, 0, kMaxTopFieldSize)) {
    return Fail(packetSize);
  }
  const std::size_t topFieldSize = packet.size() - kHeaderSize;
  if (!EncodeFieldLines(packet, pixelBytes, codedWidth, linesPerField, 1, SIZE_MAX)) {
    return Fail(packetSize);
  }
  const std::size_t packetBytes = packet.size();

  PacketHeader header =
      MakeHeader(left, top, codedWidth, codedHeight, width, height, colors, startMs, endMs);
  header.bottomFieldOffset = static_cast<uint16_t>(topFieldSize);
  WritePacketHeader(header, packet.data());

  uint8_t* const result = packet.Finish();
  if (result == nullptr) return Fail(packetSize);
  // At most 53 + 2 * 32767 * 32768 bytes, which fits 32 bits.
  *packetSize = static_cast<int32_t>(packetBytes);
  return result;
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
