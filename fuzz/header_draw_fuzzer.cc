// xsub::ParseHeader and xsub::Draw on any bytes, held against the plain reference decoder. The
// input is a packet followed by one byte of display flags. What ParseHeader reports about each
// field must be what the reference's reading of the code words finds: no problem means every
// line of the field is there whole and nothing follows; a cut word means the reference ran out
// of groups inside a word; missing lines mean it ran out between words. Whatever the header
// says, Draw must draw what the reference draws, byte for byte, and a Header changed after
// parsing must be refused. The packet is a block of exactly its size, so AddressSanitizer flags
// the first byte read past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "reference/reference_decoder.h"
#include "xsub.hpp"

namespace xsub::fuzz {
namespace {

// Keeps one run within milliseconds; a subtitle larger than this is drawn into a part of itself.
constexpr int64_t kMaxBitmapBytes = int64_t{1} << 16;

// What the reference's reading of a field's code words finds for its first lineCount lines.
struct FieldWalk {
  uint32_t lines = 0;         // complete lines
  bool cutWord = false;       // the groups ran out inside a word
  std::size_t bytesUsed = 0;  // up to the end of the last complete line
};

FieldWalk WalkField(std::span<const uint8_t> field, uint32_t width, uint32_t lineCount) {
  const std::vector<int> groups =
      reference::ReferenceGroups(field.data(), 0, static_cast<int32_t>(field.size()));
  FieldWalk walk;
  std::size_t next = 0;
  while (walk.lines < lineCount && next < groups.size()) {
    int64_t pixels = 0;
    for (;;) {
      if (next >= groups.size()) return walk;
      const reference::ReferenceWord word = reference::ReferenceReadWord(groups, &next);
      if (!word.complete) {
        walk.cutWord = true;
        return walk;
      }
      pixels += word.run;
      if (word.lineFill || pixels >= width) break;
    }
    ++walk.lines;
    next = (next + 3) / 4 * 4;
    walk.bytesUsed = next / 4;
  }
  return walk;
}

// The one problem ParseHeader lists for the named field, if any.
const Error* FieldProblem(const Header& header, const char* name) {
  const std::string prefix = std::string(name) + " field";
  const Error* found = nullptr;
  for (const Error& problem : header.problems) {
    if (problem.message.rfind(prefix, 0) != 0) continue;
    XSUB_FUZZ_CHECK(found == nullptr, "two problems for the %s field", name);
    found = &problem;
  }
  return found;
}

void CheckField(const Header& header, const char* name, std::span<const uint8_t> field) {
  const Error* const problem = FieldProblem(header, name);
  if (header.width == 0) {
    // Lines of no pixels take no bytes: any byte is one left over.
    const bool trailing = problem != nullptr && problem->code == Errc::kTrailingBytes;
    XSUB_FUZZ_CHECK(trailing == !field.empty() && (problem == nullptr || trailing),
                    "%s field of %zu bytes, width 0: %s", name, field.size(),
                    problem ? problem->message.c_str() : "no problem");
    return;
  }
  const uint32_t lineCount = header.height / 2u;
  const FieldWalk walk = WalkField(field, header.width, lineCount);
  Errc expected = Errc::kTrailingBytes;
  bool expectProblem = true;
  if (walk.cutWord) {
    expected = Errc::kCodeWordCut;
  } else if (walk.lines < lineCount) {
    expected = Errc::kMissingLines;
  } else if (walk.bytesUsed == field.size()) {
    expectProblem = false;
  }
  XSUB_FUZZ_CHECK((problem != nullptr) == expectProblem && (!problem || problem->code == expected),
                  "%s field: the reference reads %u of %u lines in %zu of %zu bytes%s, but "
                  "ParseHeader says: %s",
                  name, walk.lines, lineCount, walk.bytesUsed, field.size(),
                  walk.cutWord ? " and stops inside a word" : "",
                  problem ? problem->message.c_str() : "no problem");
}

// The bitmap Draw gets: the subtitle's own size (rows of whole bytes) when that is small, else a
// part of it.
struct Target {
  int32_t width;
  int32_t height;
  bool whole;  // the subtitle's own size
};

Target TargetFor(const Header& header) {
  const int32_t width = header.width + header.width % 2;
  const int32_t height = header.height;
  if (int64_t{width} * height / 2 <= kMaxBitmapBytes) return {width, height, true};
  return {256, 256, false};
}

std::vector<uint8_t> ReferenceDrawing(std::span<const uint8_t> bytes, const Header& header,
                                      const Target& target, const Shown& shown, uint8_t fill) {
  std::vector<uint8_t> bitmap(static_cast<std::size_t>(int64_t{target.width} * target.height / 2),
                              fill);
  SubBitmapInfo info{};
  info.rleData = bytes.data() + kHeaderSize;
  info.topFieldStart = 0;
  info.bottomFieldStart = header.bottomFieldOffset;
  info.dataEnd = static_cast<int32_t>(bytes.size() - kHeaderSize);
  info.width = header.width;
  info.height = header.height;
  for (std::size_t i = 0; i < 4; ++i) info.colorShown[i] = shown[i] ? 1 : 0;
  info.bitmap = bitmap.data();
  info.bitmapWidth = target.width;
  info.bitmapHeight = target.height;
  reference::ReferenceDecode(&info);
  return bitmap;
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  using namespace xsub::fuzz;
  InputReader input(data, size);
  const uint8_t flags = input.TakeFromBack<uint8_t>();
  const ExactBlock packet(input.rest(), input.restSize());
  const std::span<const uint8_t> bytes{packet.data(), packet.size()};
  Shown shown;
  for (std::size_t i = 0; i < 4; ++i) shown[i] = (flags >> i & 1) == 0;

  const Result<Header> parsed = ParseHeader(bytes);
  std::vector<uint8_t> scratch(4, 0xEE);
  const Bitmap small = {scratch, 4, 2};
  if (!parsed) {
    // Bytes whose fields cannot be located are not drawn either, for the same reason.
    const Result<int32_t> drawn = Draw(bytes, small, {0, 0}, shown);
    XSUB_FUZZ_CHECK(!drawn && drawn.error().code == parsed.error().code,
                    "ParseHeader refuses (%s), Draw says %s", Name(parsed.error().code),
                    drawn ? "nothing" : Name(drawn.error().code));
    const bool truncated = bytes.size() < kHeaderSize;
    XSUB_FUZZ_CHECK(truncated == (parsed.error().code == Errc::kTruncatedHeader),
                    "%zu bytes refused as %s", bytes.size(), Name(parsed.error().code));
    return 0;
  }
  const Header& header = *parsed;
  XSUB_FUZZ_CHECK(header.topFieldSize + header.bottomFieldSize + kHeaderSize == bytes.size(),
                  "fields of %zu and %zu bytes in a packet of %zu", header.topFieldSize,
                  header.bottomFieldSize, bytes.size());
  const std::span<const uint8_t> topField = bytes.subspan(kHeaderSize, header.topFieldSize);
  const std::span<const uint8_t> bottomField =
      bytes.subspan(kHeaderSize + header.topFieldSize, header.bottomFieldSize);
  CheckField(header, "top", topField);
  CheckField(header, "bottom", bottomField);

  // Draw, with the header and without, against the reference on the same bytes.
  const Target target = TargetFor(header);
  const std::vector<uint8_t> expected = ReferenceDrawing(bytes, header, target, shown, 0xEE);
  for (const bool withHeader : {true, false}) {
    ExactBlock bitmap(expected.size());
    std::memset(bitmap.data(), 0xEE, bitmap.size());
    const Bitmap view = {{bitmap.data(), bitmap.size()}, target.width, target.height};
    const Result<int32_t> drawn =
        withHeader ? Draw(header, bytes, view, {0, 0}, shown) : Draw(bytes, view, {0, 0}, shown);
    XSUB_FUZZ_CHECK(drawn.ok(), "Draw refuses a parsed packet: %s", drawn.error().message.c_str());
    XSUB_FUZZ_CHECK(
        expected.empty() || std::memcmp(bitmap.data(), expected.data(), expected.size()) == 0,
        "Draw (%s the header) differs from the reference for %u x %u into %d x %d",
        withHeader ? "with" : "without", header.width, header.height, target.width, target.height);
  }

  // Decode, where the subtitle is small enough to be drawn whole: the reference's pixels.
  if (target.whole) {
    // Decode starts from index 0 everywhere.
    const std::vector<uint8_t> fromZero = ReferenceDrawing(bytes, header, target, shown, 0x00);
    const Result<IndexImage> image = Decode(bytes, shown);
    XSUB_FUZZ_CHECK(image.ok(), "Decode refuses a parsed packet: %s",
                    image.error().message.c_str());
    const std::size_t rowBytes = static_cast<std::size_t>(target.width) / 2;
    for (std::size_t y = 0; y < header.height; ++y) {
      for (std::size_t x = 0; x < header.width; ++x) {
        const uint8_t byte = fromZero[y * rowBytes + x / 2];
        const auto want = static_cast<uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
        XSUB_FUZZ_CHECK(image->indices[y * header.width + x] == want,
                        "Decode pixel %zu, %zu is %u, the reference drew %u", x, y,
                        image->indices[y * header.width + x], want);
      }
    }
  }

  // A header changed after parsing is refused, whatever the change, and nothing is read for it.
  Header edited = header;
  switch (flags >> 4 & 3) {
    case 0:
      edited.bottomFieldOffset = static_cast<uint16_t>(edited.bottomFieldOffset + 1 + (flags >> 6));
      break;
    case 1:
      edited.width = static_cast<uint16_t>(edited.width ^ (1u << (flags >> 6)));
      break;
    case 2:
      edited.height = static_cast<uint16_t>(edited.height + 2);
      break;
    default:
      edited.topFieldSize += 1;
      break;
  }
  const Result<int32_t> refused = Draw(edited, bytes, small, {0, 0}, shown);
  XSUB_FUZZ_CHECK(!refused && refused.error().code == Errc::kHeaderMismatch,
                  "Draw takes a header changed after parsing");
  return 0;
}
