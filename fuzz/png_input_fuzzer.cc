// The tool's PNG path: any bytes through DecodePng, MapToIndices and the encoder, as xsub encode
// takes them, with the mapping options from the input's last byte. Images of more than three
// colours or with partial alpha, and every image with --quantize, take the reducer's path, which
// must say so in a note. A decoded image holds as many pixels as it says, paletted ones index
// within their palette; a mapped one is even in height and every index is 0 to 3; a packet made
// of it draws back every index. Chunk CRCs are set right before reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/color_mapping.h"
#include "cli/png_file.h"
#include "cli/tool_error.h"
#include "fuzz_support.h"
#include "xsub.hpp"

namespace xsub::fuzz {
namespace {

// Few enough pixels that a tiny file claiming a huge image stays quick.
constexpr uint64_t kMaxPixels = uint64_t{1} << 18;

uint32_t Crc32(const uint8_t* data, std::size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

uint32_t LoadBe32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// Gives every whole chunk after the signature its right CRC, so that a mutated field (a bit
// depth, a palette's length) reaches the reader instead of stopping at the checksum.
void FixChunkCrcs(ExactBlock& file) {
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::size_t length = LoadBe32(file.data() + at);
    if (length > file.size() - at - 12) return;
    const uint32_t crc = Crc32(file.data() + at + 4, length + 4);
    uint8_t* const stored = file.data() + at + 8 + length;
    for (int byte = 0; byte < 4; ++byte)
      stored[byte] = static_cast<uint8_t>(crc >> (24 - 8 * byte));
    at += length + 12;
  }
}

tool::MappingOptions OptionsFrom(uint8_t flags) {
  tool::MappingOptions options;
  options.quantize = (flags & 1) != 0;
  if ((flags & 2) != 0) options.colors = {{{0xFF, 0xFF, 0xFF}, {0, 0, 0}, {0x80, 0x80, 0x80}}};
  if ((flags & 4) != 0) {
    // Black, or the corners' colour.
    options.transparent = tool::TransparentColor{(flags & 8) != 0, {0, 0, 0}};
  }
  options.dither = (flags & 16) != 0;
  return options;
}

void CheckDecoded(const tool::PngImage& image) {
  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  XSUB_FUZZ_CHECK(image.pixels.size() == pixelCount * (image.paletted ? 1 : 4),
                  "%zu bytes for %u x %u pixels", image.pixels.size(), image.width, image.height);
  if (!image.paletted) return;
  for (std::size_t i = 0; i < pixelCount; ++i) {
    XSUB_FUZZ_CHECK(image.pixels[i] < image.palette.size(), "pixel %zu: index %u of %zu entries", i,
                    image.pixels[i], image.palette.size());
  }
}

void CheckMapped(const tool::PngImage& image, const tool::IndexedImage& indexed) {
  XSUB_FUZZ_CHECK(indexed.width == image.width, "width %u from %u", indexed.width, image.width);
  XSUB_FUZZ_CHECK(indexed.height == image.height + image.height % 2, "height %u from %u",
                  indexed.height, image.height);
  XSUB_FUZZ_CHECK(indexed.indices.size() == std::size_t{indexed.width} * indexed.height,
                  "%zu indices", indexed.indices.size());
  for (std::size_t i = 0; i < indexed.indices.size(); ++i) {
    XSUB_FUZZ_CHECK(indexed.indices[i] <= 3, "pixel %zu: index %u", i, indexed.indices[i]);
  }
}

// The reducer's note names what it reduced; nothing else says "reduced".
void CheckReductionNoted(const tool::IndexedImage& indexed) {
  std::size_t notes = 0;
  for (const std::string& note : indexed.notes) {
    if (note.find(": reduced ") != std::string::npos) ++notes;
  }
  XSUB_FUZZ_CHECK(notes == 1, "%zu notes of a reduction", notes);
}

std::vector<uint8_t> Pack(const tool::IndexedImage& indexed) {
  std::vector<uint8_t> packed((indexed.indices.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < indexed.indices.size(); ++i) {
    packed[i / 2] |=
        static_cast<uint8_t>(i % 2 == 0 ? indexed.indices[i] << 4 : indexed.indices[i]);
  }
  return packed;
}

// Rows of whole bytes, as decode draws: an odd width gets a spare pixel a row.
void CheckDrawsBack(const tool::IndexedImage& indexed, const Packet& packet) {
  const Result<Header> header = ParseHeader(packet.bytes());
  XSUB_FUZZ_CHECK(header.ok(), "the packet's header does not parse");
  const uint32_t rowWidth = indexed.width + indexed.width % 2;
  ExactBlock bitmap(std::size_t{rowWidth} / 2 * indexed.height);
  const Result<int32_t> drawn = Draw(*header, packet.bytes(),
                                     {{bitmap.data(), bitmap.size()},
                                      static_cast<int32_t>(rowWidth),
                                      static_cast<int32_t>(indexed.height)},
                                     {0, 0});
  XSUB_FUZZ_CHECK(drawn.ok(), "the packet does not draw");
  for (std::size_t y = 0; y < indexed.height; ++y) {
    for (std::size_t x = 0; x < indexed.width; ++x) {
      const uint8_t byte = bitmap.data()[y * (rowWidth / 2) + x / 2];
      const uint8_t index = static_cast<uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
      XSUB_FUZZ_CHECK(index == indexed.indices[y * indexed.width + x], "pixel %zu,%zu: %u for %u",
                      x, y, index, indexed.indices[y * indexed.width + x]);
    }
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  using namespace xsub::fuzz;
  InputReader input(data, size);
  const tool::MappingOptions options = OptionsFrom(input.TakeFromBack<uint8_t>());
  ExactBlock file(input.rest(), input.restSize());
  FixChunkCrcs(file);
  tool::PngImage image;
  try {
    image = tool::DecodePng({file.data(), file.size()}, {.maxPixels = kMaxPixels});
  } catch (const tool::PngError&) {
    return 0;
  }
  CheckDecoded(image);
  // As xsub encode does around mapping.
  if (image.width > 0xFFFF || image.height > 0xFFFF) return 0;
  tool::IndexedImage indexed;
  try {
    indexed = tool::MapToIndices(image, options, "fuzz.png");
    tool::EvenOutTheHeight(indexed, "fuzz.png");
  } catch (const tool::ToolError&) {
    return 0;
  }
  CheckMapped(image, indexed);
  if (options.quantize) CheckReductionNoted(indexed);
  const std::vector<uint8_t> packed = Pack(indexed);
  const Result<Packet> packet = Encode(
      packed, {0, 0, static_cast<int32_t>(indexed.width), static_cast<int32_t>(indexed.height)},
      indexed.colors, {0, 1000});
  if (packet.ok()) CheckDrawsBack(indexed, *packet);
  return 0;
}
