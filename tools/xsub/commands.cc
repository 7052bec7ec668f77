#include "xsub/commands.h"

#include <cstdio>
#include <vector>

#include "xsub/color_mapping.h"
#include "xsub/files.h"
#include "xsub/png_file.h"
#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

// Far beyond any subtitle, and small enough that reading such a file cannot exhaust memory.
constexpr uint64_t kMaxInputBytes = uint64_t{1} << 28;
// Exactly 67108864 pixels, such as 8192 x 8192. It limits the PNG read by RunEncode as well as the
// bitmap and the frame in RunDecode.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;

// Packs two pixels into a byte, the first in the high half: indices 1, 2, 3 become 0x12 0x30.
// Indices must be below 16 to fit their half. Rows follow each other without padding, so with an
// odd width every second row starts in the low half of a byte.
std::vector<uint8_t> Pack(const IndexedImage& image) {
  std::vector<uint8_t> packed((image.indices.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    packed[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? image.indices[i] << 4 : image.indices[i]);
  }
  return packed;
}

// Problems with the timestamp leave the picture intact; every other one changes what is drawn.
bool AffectsPicture(Errc code) {
  return code != Errc::kMalformedTimestamp && code != Errc::kEndBeforeStart;
}

Header ReadPacketHeader(const std::string& path, const std::vector<uint8_t>& bytes) {
  Result<Header> header = ParseHeader(bytes);
  if (!header) throw ToolError(path + ": not a valid packet: " + header.error().message);
  return std::move(header).value();
}

}  // namespace

int RunEncode(const EncodeOptions& options) {
  const std::vector<uint8_t> file = ReadWholeFile(options.input, kMaxInputBytes);
  const PngImage png = DecodePng(file, options.input, kMaxImagePixels);
  if (png.width > 0xFFFF || png.height > 0xFFFF) {
    throw ToolError(options.input + ": " + std::to_string(png.width) + " x " +
                    std::to_string(png.height) +
                    " pixels, but a packet holds at most 65535 x 65535");
  }
  const IndexedImage image =
      MapToIndices(png, {options.quantize, options.colors, options.transparent}, options.input);
  const std::vector<uint8_t> packed = Pack(image);
  const Geometry geometry = {options.at.x, options.at.y, static_cast<int32_t>(image.width),
                             static_cast<int32_t>(image.height)};
  const Result<Packet> packet =
      Encode(packed, geometry, image.colors, {options.startMs, options.endMs});
  if (!packet) throw ToolError("cannot encode " + options.input + ": " + packet.error().message);
  WriteFileAtomically(options.output, packet->bytes(), options.input);
  // Only once the packet is written, so that a failure stays one line.
  for (const std::string& note : image.notes) {
    std::fprintf(stderr, "xsub: note: %s\n", note.c_str());
  }
  // Written to standard output, the packet leaves the report to stderr.
  std::fprintf(options.output == "-" ? stderr : stdout,
               "wrote %s: %zu bytes, %u x %u at %d,%d, shown %s to %s\n", options.output.c_str(),
               packet->size(), image.width, image.height, options.at.x, options.at.y,
               FormatTime(options.startMs).c_str(), FormatTime(options.endMs).c_str());
  return 0;
}

int RunDecode(const DecodeOptions& options) {
  const std::vector<uint8_t> bytes = ReadWholeFile(options.input, kMaxInputBytes);
  const Header header = ReadPacketHeader(options.input, bytes);
  std::size_t pictureProblems = 0;
  const Error* first = nullptr;
  for (const Error& problem : header.problems) {
    if (!AffectsPicture(problem.code)) continue;
    if (first == nullptr) first = &problem;
    ++pictureProblems;
  }
  if (first != nullptr) {
    throw ToolError(options.input + ": malformed packet: " + first->message +
                    (pictureProblems > 1
                         ? " (and " + std::to_string(pictureProblems - 1) + " more; see xsub info)"
                         : ""));
  }
  if (header.width == 0 || header.height == 0) {
    throw ToolError(options.input + ": the packet's bitmap is " + std::to_string(header.width) +
                    " x " + std::to_string(header.height) + "; a PNG needs at least one pixel");
  }
  // A few bytes of line-fill codes can describe a bitmap of gigabytes.
  if (uint64_t{header.width} * header.height > kMaxImagePixels) {
    throw ToolError(options.input + ": the packet's bitmap is " + std::to_string(header.width) +
                    " x " + std::to_string(header.height) + ", more than this tool draws (" +
                    std::to_string(kMaxImagePixels) + " pixels)");
  }
  // Rows of whole bytes: an odd width gets one spare pixel a row, dropped below.
  const uint32_t width = header.width;
  const uint32_t height = header.height;
  const uint32_t bitmapWidth = width + width % 2;
  std::vector<uint8_t> bitmap(std::size_t{bitmapWidth} / 2 * height, 0);
  const Result<int32_t> drawn =
      Draw(header, bytes, {bitmap, static_cast<int32_t>(bitmapWidth), static_cast<int32_t>(height)},
           {0, 0}, options.shown);
  if (!drawn) throw ToolError(options.input + ": cannot draw: " + drawn.error().message);

  std::vector<uint8_t> indices(std::size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t byte = bitmap[std::size_t{y} * (bitmapWidth / 2) + x / 2];
      indices[std::size_t{y} * width + x] =
          static_cast<uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
    }
  }
  std::array<Rgba, 4> palette{};
  for (std::size_t entry = 0; entry < 4; ++entry) {
    const Color& color = header.palette[entry];
    palette[entry] = {color[0], color[1], color[2], static_cast<uint8_t>(entry == 0 ? 0 : 255)};
  }
  const std::vector<uint8_t> png = EncodePalettedPng(width, height, indices, palette);
  WriteFileAtomically(options.output, png, options.input);
  std::fprintf(options.output == "-" ? stderr : stdout, "wrote %s: %u x %u\n",
               options.output.c_str(), width, height);
  return 0;
}

namespace {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The header keeps 16 bits, so a negative position reads back as a large one; show both.
std::string Position(uint16_t stored) {
  if (stored < 0x8000) return std::to_string(stored);
  return std::to_string(stored) + " (" + std::to_string(int{stored} - 0x10000) + " if negative)";
}

void PrintText(const std::string& path, const Header& header) {
  std::printf("file               %s, %zu bytes\n", path.c_str(), header.packetSize);
  std::printf("timestamp          %s\n", detail::Printable(header.TimestampText()).c_str());
  if (header.interval) {
    std::printf("start              %s (%u ms)\n", FormatTime(header.interval->startMs).c_str(),
                header.interval->startMs);
    std::printf("end                %s (%u ms)\n", FormatTime(header.interval->endMs).c_str(),
                header.interval->endMs);
  } else {
    std::printf("start, end         unreadable\n");
  }
  std::printf("width x height     %u x %u\n", header.width, header.height);
  std::printf("left, top          %s, %s\n", Position(header.left).c_str(),
              Position(header.top).c_str());
  std::printf("right, bottom      %s, %s\n", Position(header.right).c_str(),
              Position(header.bottom).c_str());
  std::printf("bottomFieldOffset  %u\n", header.bottomFieldOffset);
  std::printf("top field          %zu bytes, %u lines\n", header.topFieldSize, header.height / 2u);
  std::printf("bottom field       %zu bytes, %u lines\n", header.bottomFieldSize,
              header.height / 2u);
  std::printf("palette           ");
  for (std::size_t entry = 0; entry < 4; ++entry) {
    std::printf(" %zu:%s", entry, ColorHex(header.palette[entry]).c_str());
  }
  std::printf("%s", header.problems.empty() ? "\nproblems           none\n" : "\nproblems\n");
  for (const Error& problem : header.problems) {
    std::printf("  %s: %s\n", Name(problem.code), problem.message.c_str());
  }
}

void PrintJson(const std::string& path, const Header& header) {
  std::printf("{\n  \"file\": %s,\n  \"size\": %zu,\n", JsonString(path).c_str(),
              header.packetSize);
  std::printf("  \"timestamp\": %s,\n", JsonString(header.TimestampText()).c_str());
  if (header.interval) {
    std::printf("  \"start\": \"%s\",\n  \"startMs\": %u,\n",
                FormatTime(header.interval->startMs).c_str(), header.interval->startMs);
    std::printf("  \"end\": \"%s\",\n  \"endMs\": %u,\n",
                FormatTime(header.interval->endMs).c_str(), header.interval->endMs);
  } else {
    std::printf("  \"start\": null,\n  \"startMs\": null,\n  \"end\": null,\n  \"endMs\": null,\n");
  }
  std::printf("  \"width\": %u,\n  \"height\": %u,\n  \"left\": %u,\n  \"top\": %u,\n",
              header.width, header.height, header.left, header.top);
  std::printf("  \"right\": %u,\n  \"bottom\": %u,\n  \"bottomFieldOffset\": %u,\n", header.right,
              header.bottom, header.bottomFieldOffset);
  std::printf("  \"topFieldSize\": %zu,\n  \"bottomFieldSize\": %zu,\n", header.topFieldSize,
              header.bottomFieldSize);
  std::printf("  \"palette\": [");
  for (std::size_t entry = 0; entry < 4; ++entry) {
    std::printf("%s\"%s\"", entry == 0 ? "" : ", ", ColorHex(header.palette[entry]).c_str());
  }
  std::printf("],\n  \"problems\": [");
  for (std::size_t i = 0; i < header.problems.size(); ++i) {
    std::printf("%s\n    {\"code\": \"%s\", \"message\": %s}", i == 0 ? "" : ",",
                Name(header.problems[i].code), JsonString(header.problems[i].message).c_str());
  }
  std::printf("%s]\n}\n", header.problems.empty() ? "" : "\n  ");
}

}  // namespace

int RunInfo(const InfoOptions& options) {
  const std::vector<uint8_t> bytes = ReadWholeFile(options.input, kMaxInputBytes);
  const Header header = ReadPacketHeader(options.input, bytes);
  if (options.json) {
    PrintJson(options.input, header);
  } else {
    PrintText(options.input, header);
  }
  std::fflush(stdout);
  if (!header.problems.empty()) {
    throw ToolError(options.input +
                    ": malformed packet: " + std::to_string(header.problems.size()) + " problem" +
                    (header.problems.size() == 1 ? "" : "s") + " found, listed above");
  }
  return 0;
}

}  // namespace xsub::tool
