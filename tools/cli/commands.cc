#include "cli/commands.h"

#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include "cli/color_mapping.h"
#include "cli/named_files.h"
#include "cli/png_file.h"
#include "cli/text_escape.h"
#include "cli/tool_error.h"
#include "common/text.h"
#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

// Far beyond any subtitle, and small enough that reading such a file cannot exhaust memory.
constexpr uint64_t kMaxInputBytes = uint64_t{1} << 28;
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;

// Problems with the timestamp leave the picture intact; every other one changes what is drawn.
bool AffectsPicture(Errc code) {
  return code != Errc::kMalformedTimestamp && code != Errc::kEndBeforeStart;
}

// Whether bytes begin as a packet's timestamp does, as far as they go: a packet cut short still
// does, and is told so; a file of another kind almost never does.
bool StartsLikeATimestamp(std::span<const uint8_t> bytes) {
  static constexpr char kShape[] = "[00:00:00.000-00:00:00.000]";
  if (bytes.empty()) return false;
  for (std::size_t i = 0; i < bytes.size() && i + 1 < sizeof kShape; ++i) {
    const bool fits = kShape[i] == '0' ? bytes[i] >= '0' && bytes[i] <= '9' : bytes[i] == kShape[i];
    if (!fits) return false;
  }
  return true;
}

Header ReadPacketHeader(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string notAPacket =
      path + ": not an XSUB packet (" +
      (bytes.empty() ? std::string("an empty file")
                     : "it does not begin with a timestamp such as [00:01:02.003-00:01:05.500]") +
      ")";
  Result<Header> header = ParseHeader(bytes);
  const bool timestampShape = StartsLikeATimestamp(bytes);
  if (!header) {
    if (!timestampShape) throw ToolError(notAPacket);
    throw ToolError(path + ": not a valid packet: " + header.error().message);
  }
  // A packet whose timestamp is damaged still has geometry that agrees with itself; bytes of
  // another kind of file read as a header have neither.
  if (!timestampShape) {
    const auto right = static_cast<uint16_t>(header->left + header->width - 1);
    const auto bottom = static_cast<uint16_t>(header->top + header->height - 1);
    if (header->right != right && header->bottom != bottom) throw ToolError(notAPacket);
  }
  return std::move(header).value();
}

// With the output on stdout, the report goes to stderr, which keeps the stream clean.
std::FILE* ReportStream(const std::string& output) {
  return IsStandardOutput(output) ? stderr : stdout;
}

// Moves the corner by what cropping took off its top and left, keeping the picture in place.
Position Shifted(const Position& at, const track::CropBox& box, const std::string& input) {
  const int64_t x = int64_t{at.x} + box.left;
  const int64_t y = int64_t{at.y} + box.top;
  if (x > 65535 || y > 65535) {
    throw ToolError(input + ": cropped, the picture starts at " + std::to_string(x) + "," +
                    std::to_string(y) + ", beyond the 65535 a packet holds");
  }
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

}  // namespace

void RunEncode(const EncodeOptions& options) {
  const std::vector<uint8_t> file = ReadWholeFile(options.input, kMaxInputBytes);
  const PngImage png = [&] {
    try {
      return DecodePng(file, {.maxPixels = kMaxImagePixels});
    } catch (const PngError& error) {
      throw PngFailure(error, options.input, kMaxImagePixels);
    }
  }();
  if (png.width > 0xFFFF || png.height > 0xFFFF) {
    throw ToolError(options.input + ": " + std::to_string(png.width) + " x " +
                    std::to_string(png.height) +
                    " pixels, but a packet holds at most 65535 x 65535");
  }
  IndexedImage image = MapToIndices(
      png, {options.quantize, options.colors, options.transparent, options.dither}, options.input);
  std::vector<std::string> notes = std::move(image.notes);
  image.notes.clear();
  Position at = options.at;
  bool cropped = false;
  if (options.crop) {
    const track::CropBox box = track::FindDrawnBox(image.indices, image.width, image.height);
    if (box.width == 0) {
      notes.push_back(options.input + ": every pixel is transparent; nothing to crop");
    } else {
      at = Shifted(at, box, options.input);
      image.indices = track::Cut(image.indices, image.width, box);
      image.width = box.width;
      image.height = box.height;
      cropped = true;
    }
  }
  EvenOutTheHeight(image, cropped ? options.input + ", cropped," : options.input);
  notes.insert(notes.end(), image.notes.begin(), image.notes.end());
  if (options.placement) {
    const Result<Position> placed =
        track::PlaceInFrame(options.placement->frame, options.placement->alignment,
                            options.placement->margin, image.width, image.height);
    if (!placed) throw ToolError(placed.error().message);
    at = *placed;
  }
  const Geometry geometry = {at.x, at.y, static_cast<int32_t>(image.width),
                             static_cast<int32_t>(image.height)};
  const Result<Packet> packet =
      Encode(Indices{image.indices}, geometry, image.colors, {options.startMs, options.endMs});
  if (!packet) throw ToolError("cannot encode " + options.input + ": " + packet.error().message);
  WriteFileAtomically(options.output, packet->bytes(), options.input);
  // Only once the packet is written, so that a failure stays one line.
  for (const std::string& note : notes) PrintNote(note);
  std::fprintf(ReportStream(options.output),
               "wrote %s: %zu bytes, %u x %u at %d,%d, shown %s to %s\n",
               EscapeForTerminal(options.output).c_str(), packet->size(), image.width, image.height,
               at.x, at.y, FormatTime(options.startMs).c_str(), FormatTime(options.endMs).c_str());
}

namespace {

void CheckDrawable(const std::string& path, const Header& header) {
  std::size_t pictureProblems = 0;
  const Error* first = nullptr;
  for (const Error& problem : header.problems) {
    if (!AffectsPicture(problem.code)) continue;
    if (first == nullptr) first = &problem;
    ++pictureProblems;
  }
  if (first != nullptr) {
    throw ToolError(path + ": malformed packet: " + first->message +
                    (pictureProblems > 1
                         ? " (and " + std::to_string(pictureProblems - 1) + " more; see xsub info)"
                         : ""));
  }
}

void CheckPictureSize(const std::string& what, uint64_t width, uint64_t height) {
  // A few bytes of line-fill codes can describe a bitmap of gigabytes.
  if (width * height > kMaxImagePixels) {
    throw ToolError(what + " is " + std::to_string(width) + " x " + std::to_string(height) +
                    ", more than this tool draws (" + std::to_string(kMaxImagePixels) + " pixels)");
  }
}

// The packet's bitmap at its own size, one index a pixel.
IndexedImage DrawPacket(const std::string& path, const std::vector<uint8_t>& bytes,
                        const Shown& shown) {
  Result<IndexImage> drawn = Decode(bytes, shown, kMaxImagePixels);
  if (!drawn) throw ToolError(path + ": cannot draw: " + drawn.error().message);
  IndexedImage picture;
  picture.width = static_cast<uint32_t>(drawn->width);
  picture.height = static_cast<uint32_t>(drawn->height);
  picture.indices = std::move(drawn->indices);
  return picture;
}

}  // namespace

void RunDecode(const DecodeOptions& options) {
  const std::vector<uint8_t> bytes = ReadWholeFile(options.input, kMaxInputBytes);
  const Header header = ReadPacketHeader(options.input, bytes);
  CheckDrawable(options.input, header);
  if (!options.frame && (header.width == 0 || header.height == 0)) {
    throw ToolError(options.input + ": the packet's bitmap is " + std::to_string(header.width) +
                    " x " + std::to_string(header.height) + "; a PNG needs at least one pixel");
  }
  CheckPictureSize(options.input + ": the packet's bitmap", header.width, header.height);
  if (options.frame) CheckPictureSize("--frame", options.frame->width, options.frame->height);
  IndexedImage picture = DrawPacket(options.input, bytes, options.shown);
  if (options.frame) {
    const Position at = {track::ScreenPosition(header.left), track::ScreenPosition(header.top)};
    picture.indices =
        track::DrawInFrame(picture.indices, picture.width, picture.height, at, *options.frame);
    picture.width = options.frame->width;
    picture.height = options.frame->height;
  }
  std::vector<uint8_t> png;
  try {
    if (options.backdrop) {
      png = EncodeRgbaPng(picture.width, picture.height,
                          PaintOnBackdrop(picture, header.palette, *options.backdrop));
    } else {
      std::array<Rgba, 4> palette{};
      for (std::size_t entry = 0; entry < 4; ++entry) {
        const Color& color = header.palette[entry];
        palette[entry] = {color[0], color[1], color[2], static_cast<uint8_t>(entry == 0 ? 0 : 255)};
      }
      png = EncodePalettedPng(picture.width, picture.height, picture.indices, palette);
    }
  } catch (const PngError& error) {
    // A PNG the tool could not make; one it could not read is told where it is read.
    throw ToolError(error.what());
  }
  WriteFileAtomically(options.output, png, options.input);
  std::fprintf(ReportStream(options.output), "wrote %s: %u x %u\n",
               EscapeForTerminal(options.output).c_str(), picture.width, picture.height);
}

namespace {

// The header keeps 16 bits, so a negative position reads back as a large one; show both.
std::string Position16(uint16_t stored) {
  if (stored < 0x8000) return std::to_string(stored);
  return std::to_string(stored) + " (" + std::to_string(int{stored} - 0x10000) + " if negative)";
}

// A packet codes its lines in pairs, one of each in the top and the bottom field.
uint32_t FieldLines(const Header& header) { return header.height / 2u; }

void PrintText(const std::string& path, const Header& header) {
  std::printf("file               %s, %zu bytes\n", EscapeForTerminal(path).c_str(),
              header.packetSize);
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
  std::printf("left, top          %s, %s\n", Position16(header.left).c_str(),
              Position16(header.top).c_str());
  std::printf("right, bottom      %s, %s\n", Position16(header.right).c_str(),
              Position16(header.bottom).c_str());
  std::printf("bottomFieldOffset  %u\n", header.bottomFieldOffset);
  std::printf("top field          %zu bytes, %u lines\n", header.topFieldSize, FieldLines(header));
  std::printf("bottom field       %zu bytes, %u lines\n", header.bottomFieldSize,
              FieldLines(header));
  std::printf("palette           ");
  for (std::size_t entry = 0; entry < 4; ++entry) {
    std::printf(" %zu:%s", entry, ColorHex(header.palette[entry]).c_str());
  }
  std::printf("%s", header.problems.empty() ? "\nproblems           none\n" : "\nproblems\n");
  for (const Error& problem : header.problems) {
    std::printf("  %s: %s\n", Name(problem.code), EscapeForTerminal(problem.message).c_str());
  }
}

// Members one to a line, each line starting with indent.
void PrintJson(const std::string& path, const Header& header, const std::string& indent) {
  const char* const in = indent.c_str();
  std::printf("%s{\n%s  \"file\": %s,\n%s  \"size\": %zu,\n", in, in,
              common::JsonString(path).c_str(), in, header.packetSize);
  std::printf("%s  \"timestamp\": %s,\n", in, common::JsonString(header.TimestampText()).c_str());
  if (header.interval) {
    std::printf("%s  \"start\": \"%s\",\n%s  \"startMs\": %u,\n", in,
                track::TimeText(header.interval->startMs).c_str(), in, header.interval->startMs);
    std::printf("%s  \"end\": \"%s\",\n%s  \"endMs\": %u,\n", in,
                track::TimeText(header.interval->endMs).c_str(), in, header.interval->endMs);
  } else {
    std::printf(
        "%s  \"start\": null,\n%s  \"startMs\": null,\n%s  \"end\": null,\n%s  \"endMs\": "
        "null,\n",
        in, in, in, in);
  }
  std::printf("%s  \"width\": %u,\n%s  \"height\": %u,\n%s  \"left\": %u,\n%s  \"top\": %u,\n", in,
              header.width, in, header.height, in, header.left, in, header.top);
  std::printf("%s  \"right\": %u,\n%s  \"bottom\": %u,\n%s  \"bottomFieldOffset\": %u,\n", in,
              header.right, in, header.bottom, in, header.bottomFieldOffset);
  std::printf("%s  \"topFieldSize\": %zu,\n%s  \"topFieldLines\": %u,\n", in, header.topFieldSize,
              in, FieldLines(header));
  std::printf("%s  \"bottomFieldSize\": %zu,\n%s  \"bottomFieldLines\": %u,\n", in,
              header.bottomFieldSize, in, FieldLines(header));
  std::printf("%s  \"palette\": [", in);
  for (std::size_t entry = 0; entry < 4; ++entry) {
    std::printf("%s\"%s\"", entry == 0 ? "" : ", ",
                track::ColorText(header.palette[entry]).c_str());
  }
  std::printf("],\n%s  \"problems\": [", in);
  for (std::size_t i = 0; i < header.problems.size(); ++i) {
    std::printf("%s\n%s    {\"code\": \"%s\", \"message\": %s}", i == 0 ? "" : ",", in,
                Name(header.problems[i].code),
                common::JsonString(header.problems[i].message).c_str());
  }
  std::printf("%s]\n%s}", header.problems.empty() ? "" : ("\n" + indent + "  ").c_str(), in);
}

void PrintJsonError(const std::string& path, const std::string& message,
                    const std::string& indent) {
  const char* const in = indent.c_str();
  std::printf("%s{\n%s  \"file\": %s,\n%s  \"error\": %s\n%s}", in, in,
              common::JsonString(path).c_str(), in, common::JsonString(message).c_str(), in);
}

// What info found in one input: its header, or why it has none.
struct Finding {
  std::optional<Header> header;
  std::string failure;
};

Finding Examine(const std::string& path) {
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxInputBytes);
    return {ReadPacketHeader(path, bytes), ""};
  } catch (const ToolError& error) {
    return {std::nullopt, error.what()};
  } catch (const std::bad_alloc&) {
    return {std::nullopt, path + ": out of memory"};
  }
}

std::string ProblemsFound(const std::string& path, const Header& header) {
  if (header.problems.empty()) return "";
  return path + ": malformed packet: " + std::to_string(header.problems.size()) + " problem" +
         (header.problems.size() == 1 ? "" : "s") + " found, listed above";
}

}  // namespace

int RunInfo(const InfoOptions& options) {
  // One input gives one object, as scripts written for a single packet expect; several give an
  // array.
  const bool array = options.json && options.inputs.size() > 1;
  const std::string indent = array ? "  " : "";
  if (array) std::printf("[\n");
  int status = 0;
  bool printedText = false;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& path = options.inputs[i];
    const Finding finding = Examine(path);
    if (options.json) {
      if (i > 0) std::printf(",\n");
      if (finding.header) {
        PrintJson(path, *finding.header, indent);
      } else {
        PrintJsonError(path, finding.failure, indent);
      }
      if (!array) std::printf("\n");
    } else if (finding.header) {
      if (printedText) std::printf("\n");
      PrintText(path, *finding.header);
      printedText = true;
    }
    const std::string failure =
        finding.header ? ProblemsFound(path, *finding.header) : finding.failure;
    if (!failure.empty()) {
      PrintErrorLine(failure);
      status = 1;
    }
  }
  if (array) std::printf("\n]\n");
  std::fflush(stdout);
  return status;
}

}  // namespace xsub::tool
