// libxsub for C++ hosts: packets that release themselves, an encoder that checks its arguments,
// a header reader for untrusted bytes, and a drawer that fills SubBitmapInfo from the bytes.
//
// Needs C++20 (std::span): compile with -std=c++20 or later (/std:c++20), or in CMake link the
// target xsub::cxx, which carries that requirement, rather than xsub::xsub.
//
// Header-only over the C ABI of xsub.h: everything here is inline, so a host links the same
// libxsub and nothing more. Every operation that can fail returns a Result holding either its
// value or an Error (a code and a sentence naming what is wrong). Nothing throws but the host's
// allocator (strings and vectors, std::bad_alloc as usual) and value() of a failed Result.
#ifndef XSUB_HPP_
#define XSUB_HPP_

#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error "xsub.hpp needs C++20: compile with -std=c++20, or link the CMake target xsub::cxx"
#endif

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "xsub.h"
#include "xsub/index_rows.hpp"
#include "xsub/result.hpp"
#include "xsub_packet.h"

namespace xsub {

// The layout of a packet: a 53-byte header, the coded top field, then the coded bottom field.
// The offsets are xsub_packet.h's, so the C and the C++ face read one layout.
inline constexpr std::size_t kHeaderSize = XSUB_HEADER_SIZE;
inline constexpr std::size_t kTimestampSize = XSUB_TIMESTAMP_SIZE;
// The header's text keeps two digits of hours, so later times cannot be read back.
inline constexpr uint32_t kMaxTimeMs = 100u * 3600000u - 1u;
// What Decode allocates at most unless told otherwise: a few bytes of line-fill codes can
// describe a bitmap of 65535 x 65535 pixels.
inline constexpr std::size_t kDefaultMaxDecodePixels = std::size_t{1} << 26;

enum class Errc {
  // Encode
  kNegativeSize,        // width or height below 0
  kSizeTooLarge,        // width or height above 65535, which the header cannot hold
  kPositionOutOfRange,  // left or top outside -32768 to 65535
  kPixelsTooShort,      // fewer pixel bytes than the geometry needs
  kPixelsTooLong,       // more packed bytes than the geometry takes (one index a byte?)
  kStrideTooSmall,      // Indices rows closer together than the width
  kIndexOutOfRange,     // Indices holding a value above 3
  kTimeTooLarge,        // a time of 100 hours or more
  kEndBeforeStart,      // also reported for a parsed header
  kTopFieldTooLarge,    // the top field would reach 65536 bytes
  kOutOfMemory,
  // ParseHeader: the packet cannot be drawn
  kTruncatedHeader,        // fewer than 53 bytes
  kBottomFieldOutOfRange,  // bottomFieldOffset points past the end of the packet
  kPacketTooLarge,         // more bytes than the decoder's 32-bit offsets reach
  // ParseHeader: found in Header::problems; the packet can still be drawn
  kMalformedTimestamp,  // not "[hh:mm:ss.mmm-hh:mm:ss.mmm]"
  kRightMismatch,       // right is not left + width - 1 (in 16 bits)
  kBottomMismatch,      // bottom is not top + height - 1 (in 16 bits)
  kMissingLines,        // a field's data end before its last line
  kCodeWordCut,         // a field's data end inside a code word (cut short or corrupt)
  kTrailingBytes,       // a field holds bytes behind its last line
  // Draw and Decode
  kBadBitmap,       // negative size, or fewer bytes than (width * height) / 2
  kHeaderMismatch,  // the header was read from other bytes than those given, or changed since
  kImageTooLarge,   // Decode: more pixels than the limit it was given
};

// A stable name for each code, for logs and machine-readable reports.
inline const char* Name(Errc code) noexcept {
  switch (code) {
    case Errc::kNegativeSize:
      return "negative-size";
    case Errc::kSizeTooLarge:
      return "size-too-large";
    case Errc::kPositionOutOfRange:
      return "position-out-of-range";
    case Errc::kPixelsTooShort:
      return "pixels-too-short";
    case Errc::kPixelsTooLong:
      return "pixels-too-long";
    case Errc::kStrideTooSmall:
      return "stride-too-small";
    case Errc::kIndexOutOfRange:
      return "index-out-of-range";
    case Errc::kTimeTooLarge:
      return "time-too-large";
    case Errc::kEndBeforeStart:
      return "end-before-start";
    case Errc::kTopFieldTooLarge:
      return "top-field-too-large";
    case Errc::kOutOfMemory:
      return "out-of-memory";
    case Errc::kTruncatedHeader:
      return "truncated-header";
    case Errc::kBottomFieldOutOfRange:
      return "bottom-field-out-of-range";
    case Errc::kPacketTooLarge:
      return "packet-too-large";
    case Errc::kMalformedTimestamp:
      return "malformed-timestamp";
    case Errc::kRightMismatch:
      return "right-mismatch";
    case Errc::kBottomMismatch:
      return "bottom-mismatch";
    case Errc::kMissingLines:
      return "missing-lines";
    case Errc::kCodeWordCut:
      return "code-word-cut";
    case Errc::kTrailingBytes:
      return "trailing-bytes";
    case Errc::kBadBitmap:
      return "bad-bitmap";
    case Errc::kHeaderMismatch:
      return "header-mismatch";
    case Errc::kImageTooLarge:
      return "image-too-large";
  }
  return "unknown";
}

using Error = BasicError<Errc>;

// Either a value or an Error, read as std::expected is (see xsub/result.hpp): check first
// (ok(), has_value() or the bool conversion), then take value(), *, -> or error(). Read the wrong
// way round, the outcome is defined, never a read of what is not there:
// - value() throws BadResultAccess holding the Error, as std::expected's value() throws; in a
//   build without exceptions it prints the Error to stderr and calls std::abort().
// - operator*, operator-> and error() stay noexcept and cheap on the checked path, so read
//   unchecked they print what was misused to stderr and call std::abort().
template <typename T>
using Result = BasicResult<T, Error>;

// What value() throws for a failed Result when exceptions are on; what() is the Error's message.
using BadResultAccess = BasicBadResultAccess<Error>;

// Owns one packet made by the library and gives it back through freemem() when destroyed; packets
// live in the library's heap, so neither delete nor free() may release them.
class Packet {
 public:
  Packet() noexcept = default;
  // Takes over a packet that xsub_encode() or xsub_encode2() returned with its size.
  static Packet Adopt(uint8_t* bytes, int32_t size) noexcept {
    Packet packet;
    packet.bytes_ = bytes;
    packet.size_ = bytes == nullptr || size < 0 ? 0 : static_cast<std::size_t>(size);
    return packet;
  }
  Packet(Packet&& other) noexcept
      : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  Packet& operator=(Packet&& other) noexcept {
    if (this != &other) {
      freemem(bytes_);
      bytes_ = std::exchange(other.bytes_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
  ~Packet() { freemem(bytes_); }

  std::span<const uint8_t> bytes() const noexcept { return {bytes_, size_}; }
  const uint8_t* data() const noexcept { return bytes_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return bytes_ == nullptr; }
  // Hands the packet back; the caller then owes it one freemem().
  uint8_t* release() noexcept {
    size_ = 0;
    return std::exchange(bytes_, nullptr);
  }

 private:
  uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

// Copied into the palette as given, never interpreted: Color{0xFF, 0xFF, 0xFF}.
using Color = std::array<uint8_t, 3>;

// Palette entries 1 to 3 of a new packet (entry 0 is the encoder's own), written as three
// colours, Encode(pixels, geometry, {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}}, interval), or
// taken from an array of three.
struct Colors {
  Colors(const Color& entry1, const Color& entry2, const Color& entry3) noexcept
      : entries{entry1, entry2, entry3} {}
  Colors(const std::array<Color, 3>& all) noexcept : entries(all) {}
  std::array<Color, 3> entries;
};

// Where the subtitle sits on screen and its size in pixels.
struct Geometry {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct Interval {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  friend bool operator==(const Interval&, const Interval&) = default;
};

// A packet's header as read from its bytes. Geometry values are the stored 16 bits: a negative
// left or top reads back as its two's complement (-5 as 65531). Its members may be changed, but
// Draw reads none of them: it draws from the bytes and refuses a Header that no longer matches.
struct Header {
  std::array<char, kTimestampSize> timestamp{};  // as stored, no terminator
  std::optional<Interval> interval;              // when the timestamp is well formed
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t right = 0;
  uint16_t bottom = 0;
  uint16_t bottomFieldOffset = 0;  // the top field's length
  std::array<Color, 4> palette{};  // entry i is the colour of palette index i
  std::size_t packetSize = 0;      // the bytes the header was read from
  std::size_t topFieldSize = 0;
  std::size_t bottomFieldSize = 0;
  // Inconsistencies that do not stop GetSubBitmap from drawing what the fields hold.
  std::vector<Error> problems;
  std::array<uint8_t, kHeaderSize> raw{};

  std::string_view TimestampText() const noexcept { return {timestamp.data(), timestamp.size()}; }
  bool WellFormed() const noexcept { return problems.empty(); }
};

// A 4-bit target bitmap: two pixels a byte, the left one in the high nibble, rows of width / 2
// bytes. pixels must hold at least (width * height) / 2 bytes.
struct Bitmap {
  std::span<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};

// Bitmap row and column of the subtitle's first pixel; an odd left acts as the even column
// toward zero (3 as 2, -3 as -2).
struct Placement {
  int32_t left = 0;
  int32_t top = 0;
};

// shown[i] false hides palette index i (drawn as 0).
using Shown = std::array<bool, 4>;
inline constexpr Shown kAllShown = {true, true, true, true};

// Pixels as renderers produce them, for Encode: one palette index (0 to 3) a byte, the first
// pixel of row r at pixels[r * stride]. A stride of 0 means rows back to back (the width). Only
// the first width bytes of a row are read, so a view into a wider image works.
struct Indices {
  std::span<const uint8_t> pixels;
  std::size_t stride = 0;
};

// A packet drawn on its own by Decode: one palette index a byte, row y at y * width, with the
// packet's palette and the index that shown index-0 pixels were drawn with.
struct IndexImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::array<Color, 4> palette{};
  int32_t backgroundIndex = 0;

  // Requires 0 <= x < width and 0 <= y < height.
  uint8_t At(int32_t x, int32_t y) const noexcept {
    return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
  }
  // The image as Encode's input.
  Indices View() const noexcept { return {indices, static_cast<std::size_t>(width)}; }
};

namespace detail {

#if defined(__MINGW_PRINTF_FORMAT)
// MinGW's printf is its own C99 one or the system's, and the format checks must match the one
// vsnprintf below resolves to (only the former knows %zu).
#define XSUB_PRINTF_FORMAT __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)))
#elif defined(__GNUC__)
#define XSUB_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))
#else
#define XSUB_PRINTF_FORMAT
#endif
inline Error MakeError(Errc code, const char* format, ...) XSUB_PRINTF_FORMAT;
#undef XSUB_PRINTF_FORMAT
inline Error MakeError(Errc code, const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return Error{code, text};
}

inline uint8_t PixelAt(std::span<const uint8_t> packed, std::size_t index) noexcept {
  const uint8_t byte = packed[index / 2];
  return static_cast<uint8_t>(index % 2 == 0 ? byte >> 4 : byte & 0x0F);
}

// The bytes the encoder spends on one line, by its choice of code words: the shortest counted
// form per run, runs cut at 255 unless they reach the line's end, a pad nibble to a whole byte.
// Only used to tell why the encoder returned no packet.
inline std::size_t CodedLineSize(std::span<const uint8_t> packed, std::size_t first,
                                 uint32_t width) noexcept {
  std::size_t nibbles = 0;
  uint32_t x = 0;
  while (x < width) {
    const uint8_t color = PixelAt(packed, first + x);
    uint32_t run = 1;
    while (x + run < width && PixelAt(packed, first + x + run) == color) ++run;
    if (x + run < width && run > 255) run = 255;
    nibbles += run < 4 ? 1 : run < 16 ? 2 : run < 64 ? 3 : 4;
    x += run;
  }
  return (nibbles + 1) / 2;
}

inline std::size_t CodedTopFieldSize(std::span<const uint8_t> packed, uint32_t width,
                                     uint32_t height) noexcept {
  std::size_t size = 0;
  for (uint32_t line = 0; line + 1 < height; line += 2) {
    size += CodedLineSize(packed, std::size_t{line} * width, width);
  }
  return size;
}

// Reads a field's code words as GetSubBitmap does, without drawing and without touching a byte
// outside field, to learn whether it holds its lines whole and nothing more.
struct FieldScan {
  uint32_t lines = 0;         // complete lines
  std::size_t bytesUsed = 0;  // up to the end of the last complete line
  bool cutWord = false;       // the data end inside a code word
};

inline FieldScan ScanField(std::span<const uint8_t> field, uint32_t width,
                           uint32_t lineLimit) noexcept {
  FieldScan scan;
  const std::size_t groupCount = field.size() * 4;
  std::size_t group = 0;
  auto next = [&]() -> int {
    const int value = (field[group / 4] >> (6 - 2 * (group % 4))) & 3;
    ++group;
    return value;
  };
  while (scan.lines < lineLimit && group < groupCount) {
    uint32_t pixels = 0;
    bool lineEnded = false;
    while (!lineEnded) {
      if (group >= groupCount) return scan;  // the data end between two words of the line
      const auto needs = [&](std::size_t groups) { return group + groups <= groupCount; };
      uint32_t run = static_cast<uint32_t>(next());
      bool lineFill = false;
      if (run == 0) {
        int zeros = 1;
        int value = 0;
        while (true) {
          if (!needs(1)) {
            scan.cutWord = true;
            return scan;
          }
          value = next();
          if (value != 0 || zeros == 7) break;
          ++zeros;
        }
        if (zeros == 7) {
          lineFill = true;
        } else {
          if (!needs(static_cast<std::size_t>(zeros) + 1)) {
            scan.cutWord = true;
            return scan;
          }
          run = static_cast<uint32_t>(value);
          for (int i = 0; i < zeros; ++i) run = run * 4 + static_cast<uint32_t>(next());
        }
      }
      if (!lineFill) {
        if (!needs(1)) {
          scan.cutWord = true;
          return scan;
        }
        (void)next();  // the palette index
      }
      pixels += run;
      lineEnded = lineFill || pixels >= width;
    }
    ++scan.lines;
    group = (group + 3) / 4 * 4;  // every line starts on a byte boundary
    scan.bytesUsed = group / 4;
  }
  return scan;
}

inline bool ReadDigits(const char* text, int count, uint32_t* value) noexcept {
  uint32_t number = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  *value = number;
  return true;
}

// "hh:mm:ss.mmm" at text, 12 characters.
inline std::optional<uint32_t> ReadTime(const char* text) noexcept {
  uint32_t hours, minutes, seconds, millis;
  if (!ReadDigits(text, 2, &hours) || text[2] != ':' || !ReadDigits(text + 3, 2, &minutes) ||
      text[5] != ':' || !ReadDigits(text + 6, 2, &seconds) || text[8] != '.' ||
      !ReadDigits(text + 9, 3, &millis) || minutes > 59 || seconds > 59) {
    return std::nullopt;
  }
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

inline std::optional<Interval> ReadInterval(const std::array<char, kTimestampSize>& text) noexcept {
  if (text[0] != '[' || text[13] != '-' || text[26] != ']') return std::nullopt;
  const std::optional<uint32_t> start = ReadTime(text.data() + 1);
  const std::optional<uint32_t> end = ReadTime(text.data() + 14);
  if (!start || !end) return std::nullopt;
  return Interval{*start, *end};
}

// The timestamp with anything unprintable as \xHH, for messages.
inline std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

// Lines missing, a word cut off or bytes left over go to the header's problems. The decoder
// reads none of the bytes behind a field whatever they hold, so none of these stops drawing.
inline void CheckField(Header& header, const char* name, std::span<const uint8_t> field) {
  const uint32_t lineCount = header.height / 2u;
  if (header.width == 0) {
    // Lines of no pixels take no bytes.
    if (!field.empty()) {
      header.problems.push_back(MakeError(Errc::kTrailingBytes,
                                          "%s field: %zu bytes, but lines of width 0 take none",
                                          name, field.size()));
    }
    return;
  }
  const FieldScan scan = ScanField(field, header.width, lineCount);
  if (scan.cutWord) {
    header.problems.push_back(MakeError(Errc::kCodeWordCut,
                                        "%s field: its %zu bytes end inside a code word of line "
                                        "%u of %u (cut short or corrupt)",
                                        name, field.size(), scan.lines + 1, lineCount));
  } else if (scan.lines < lineCount) {
    header.problems.push_back(MakeError(Errc::kMissingLines,
                                        "%s field: its %zu bytes hold %u of its %u lines", name,
                                        field.size(), scan.lines, lineCount));
  } else if (scan.bytesUsed < field.size()) {
    header.problems.push_back(MakeError(Errc::kTrailingBytes,
                                        "%s field: %zu bytes after its last line", name,
                                        field.size() - scan.bytesUsed));
  }
}

// What Encode checks before the pixels: the packet's 16-bit geometry and two digits of hours.
inline std::optional<Error> CheckGeometryAndTimes(const Geometry& geometry,
                                                  const Interval& interval) {
  if (geometry.width < 0 || geometry.height < 0) {
    return MakeError(Errc::kNegativeSize, "width %d and height %d: neither may be negative",
                     geometry.width, geometry.height);
  }
  if (geometry.width > 0xFFFF || geometry.height > 0xFFFF) {
    return MakeError(Errc::kSizeTooLarge, "%d x %d pixels: the header holds at most 65535 x 65535",
                     geometry.width, geometry.height);
  }
  for (const int32_t position : {geometry.left, geometry.top}) {
    if (position < -32768 || position > 0xFFFF) {
      return MakeError(Errc::kPositionOutOfRange, "position %d: the header holds -32768 to 65535",
                       position);
    }
  }
  for (const uint32_t time : {interval.startMs, interval.endMs}) {
    if (time > kMaxTimeMs) {
      return MakeError(Errc::kTimeTooLarge, "%u ms: the header's times end at 99:59:59.999 (%u ms)",
                       time, kMaxTimeMs);
    }
  }
  if (interval.endMs < interval.startMs) {
    return MakeError(Errc::kEndBeforeStart, "the display ends (%u ms) before it starts (%u ms)",
                     interval.endMs, interval.startMs);
  }
  return std::nullopt;
}

// Packed pixels take (width * height) / 2 bytes, or one more that holds an odd count's last
// pixel in its high nibble. Any other size is a mistake; one byte a pixel, the size that one
// palette index a byte gives, is named, since the encoder would take it without complaint and
// code the wrong picture.
inline std::optional<Error> CheckPackedSize(std::size_t size, const Geometry& geometry) {
  const uint64_t pixels =
      uint64_t{static_cast<uint32_t>(geometry.width)} * static_cast<uint32_t>(geometry.height);
  const uint64_t least = pixels / 2;
  const uint64_t most = (pixels + 1) / 2;
  if (size < least) {
    return MakeError(Errc::kPixelsTooShort, "%d x %d pixels need %llu bytes, %zu given",
                     geometry.width, geometry.height, static_cast<unsigned long long>(least), size);
  }
  if (size > most) {
    return MakeError(Errc::kPixelsTooLong, "%d x %d packed pixels take %llu bytes, %zu given%s",
                     geometry.width, geometry.height, static_cast<unsigned long long>(least), size,
                     size == pixels ? " (one byte a pixel: pass them as xsub::Indices)" : "");
  }
  return std::nullopt;
}

inline Error StatusError(int32_t status, std::span<const uint8_t> bytes) {
  switch (status) {
    case XSUB_PACKET_TRUNCATED_HEADER:
      return MakeError(Errc::kTruncatedHeader, "%zu bytes: a packet has a %zu-byte header",
                       bytes.size(), kHeaderSize);
    case XSUB_PACKET_TOO_LARGE:
      return MakeError(Errc::kPacketTooLarge, "%zu bytes: the decoder reaches 2 GiB of fields",
                       bytes.size());
    default:
      return MakeError(Errc::kBottomFieldOutOfRange,
                       "bottomFieldOffset %u points past the %zu bytes of fields (packet cut "
                       "short?)",
                       xsub_read_le16(bytes.data() + XSUB_BOTTOM_FIELD_OFFSET_OFFSET),
                       bytes.size() - kHeaderSize);
  }
}

// The fields a header's bytes hold, without checking them against each other or the fields.
inline Header ReadStoredFields(const XsubHeader& stored, std::span<const uint8_t> bytes) {
  Header header;
  for (std::size_t i = 0; i < kHeaderSize; ++i) header.raw[i] = bytes[i];
  for (std::size_t i = 0; i < kTimestampSize; ++i) header.timestamp[i] = stored.timestamp[i];
  header.width = stored.width;
  header.height = stored.height;
  header.left = stored.left;
  header.top = stored.top;
  header.right = stored.right;
  header.bottom = stored.bottom;
  header.bottomFieldOffset = stored.bottomFieldOffset;
  for (std::size_t entry = 0; entry < 4; ++entry) {
    for (std::size_t byte = 0; byte < 3; ++byte)
      header.palette[entry][byte] = stored.palette[entry][byte];
  }
  header.packetSize = stored.packetSize;
  header.topFieldSize = stored.topFieldSize;
  header.bottomFieldSize = stored.bottomFieldSize;
  return header;
}

// Whether header still says what the bytes say. Drawing takes every value from the bytes; this
// only tells a host that passed another packet's header, or changed it, that it did.
inline bool HeaderMatches(const Header& header, std::span<const uint8_t> bytes,
                          const XsubHeader& stored) {
  if (header.packetSize != bytes.size()) return false;
  for (std::size_t i = 0; i < kHeaderSize; ++i) {
    if (header.raw[i] != bytes[i]) return false;
  }
  const Header fresh = ReadStoredFields(stored, bytes);
  return header.timestamp == fresh.timestamp && header.width == fresh.width &&
         header.height == fresh.height && header.left == fresh.left && header.top == fresh.top &&
         header.right == fresh.right && header.bottom == fresh.bottom &&
         header.bottomFieldOffset == fresh.bottomFieldOffset && header.palette == fresh.palette &&
         header.topFieldSize == fresh.topFieldSize &&
         header.bottomFieldSize == fresh.bottomFieldSize;
}

inline std::optional<Error> CheckBitmap(const Bitmap& target) {
  if (target.width < 0 || target.height < 0) {
    return MakeError(Errc::kBadBitmap, "bitmap of %d x %d pixels", target.width, target.height);
  }
  const int64_t bound = int64_t{target.width} * target.height / 2;
  if (target.pixels.size() < static_cast<uint64_t>(bound)) {
    return MakeError(Errc::kBadBitmap, "a %d x %d bitmap needs %lld bytes, %zu given", target.width,
                     target.height, static_cast<long long>(bound), target.pixels.size());
  }
  return std::nullopt;
}

// The first pixel above 3, named, once the packer has said there is one.
inline std::optional<Error> FindIndexOutOfRange(std::span<const uint8_t> pixels, std::size_t stride,
                                                std::size_t width, std::size_t height) {
  for (std::size_t y = 0; y < height; ++y) {
    const uint8_t* const row = pixels.data() + y * stride;
    for (std::size_t x = 0; x < width; ++x) {
      if (row[x] > 3) {
        return MakeError(Errc::kIndexOutOfRange,
                         "pixel %zu of row %zu holds %u; palette indices run from 0 to 3", x, y,
                         static_cast<unsigned>(row[x]));
      }
    }
  }
  return std::nullopt;
}

// GetSubBitmap on info, whose fields came from the packet's own bytes, into target.
inline int32_t DrawPrepared(SubBitmapInfo& info, const Bitmap& target, Placement at,
                            Shown shown) noexcept {
  for (std::size_t i = 0; i < 4; ++i) info.colorShown[i] = shown[i] ? 1 : 0;
  info.bitmap = target.pixels.data();
  info.bitmapWidth = target.width;
  info.bitmapHeight = target.height;
  info.left = at.left;
  info.top = at.top;
  GetSubBitmap(&info);
  return info.backgroundIndex;
}

// Draws into target, whose bytes may hold anything, and tells whether every row was written
// whole, as the lines of a sound packet are. The decoder writes a line's bytes one after another
// from its first and never reads one back, and none it writes holds a nibble above 3, so a row
// whose last byte no longer holds 0xFF was written from its start to its end; then the drawing
// is the one a cleared target would have given. Otherwise the caller clears the target and
// draws again, so that the lines the fields lack are 0.
inline bool DrawsEveryRow(SubBitmapInfo& info, const Bitmap& target, Shown shown,
                          int32_t* background) noexcept {
  const auto rowBytes = static_cast<std::size_t>(target.width) / 2;
  const auto rows = static_cast<std::size_t>(target.height);
  if (rowBytes == 0) return false;
  for (std::size_t row = 0; row < rows; ++row) target.pixels[row * rowBytes + rowBytes - 1] = 0xFF;
  *background = DrawPrepared(info, target, {0, 0}, shown);
  for (std::size_t row = 0; row < rows; ++row) {
    if (target.pixels[row * rowBytes + rowBytes - 1] == 0xFF) return false;
  }
  return true;
}

}  // namespace detail

// A packet codes its lines in pairs, one in each field, and drops the last line of an odd
// height. For rows of rowBytes bytes back to back, height of them, appends one row of zeros
// (index 0, transparent) when height is odd, and returns the even height the rows now have.
inline std::size_t PadToEvenHeight(std::vector<uint8_t>& rows, std::size_t rowBytes,
                                   std::size_t height) {
  if (height % 2 == 0) return height;
  rows.resize(rows.size() + rowBytes, 0);
  return height + 1;
}

// Encodes packed 4-bit pixels (palette indices 0 to 3, two a byte with the left one in the high
// nibble, lines back to back: (width * height) / 2 bytes, or one more for an odd count) into a
// packet with palette entries 1 to 3 from colors. Arguments that the raw encoder would take
// without complaint but that the packet cannot hold (16-bit geometry, two digits of hours), and
// pixels of another size than packed ones take, are errors here.
inline Result<Packet> Encode(std::span<const uint8_t> packedPixels, const Geometry& geometry,
                             const Colors& colors, const Interval& interval) {
  using detail::MakeError;
  if (std::optional<Error> error = detail::CheckGeometryAndTimes(geometry, interval)) {
    return std::move(*error);
  }
  if (std::optional<Error> error = detail::CheckPackedSize(packedPixels.size(), geometry)) {
    return std::move(*error);
  }
  uint8_t palette[9];
  for (std::size_t entry = 0; entry < 3; ++entry) {
    for (std::size_t byte = 0; byte < 3; ++byte) {
      palette[entry * 3 + byte] = colors.entries[entry][byte];
    }
  }
  int32_t size = 0;
  uint8_t* const bytes =
      xsub_encode2(packedPixels.data(), geometry.left, geometry.top, geometry.width,
                   geometry.height, palette, interval.startMs, interval.endMs, &size);
  if (bytes != nullptr) return Packet::Adopt(bytes, size);
  // Every argument was checked, so the encoder refused the field's size or ran out of memory.
  const auto width = static_cast<uint32_t>(geometry.width);
  const auto height = static_cast<uint32_t>(geometry.height);
  const uint64_t worstCase = uint64_t{height / 2} * ((width + 1) / 2);
  if (worstCase > 0xFFFF) {
    const std::size_t topField = detail::CodedTopFieldSize(packedPixels, width, height);
    if (topField > 0xFFFF) {
      return MakeError(Errc::kTopFieldTooLarge,
                       "the top field codes to %zu bytes, beyond the header's 65535", topField);
    }
  }
  return MakeError(Errc::kOutOfMemory, "out of memory encoding %d x %d pixels", geometry.width,
                   geometry.height);
}

// Encodes pixels given one palette index (0 to 3) a byte, as renderers produce them: packs them
// and encodes them as the packed form does. A value above 3 is an error, not a colour.
inline Result<Packet> Encode(const Indices& indices, const Geometry& geometry, const Colors& colors,
                             const Interval& interval) {
  using detail::MakeError;
  if (std::optional<Error> error = detail::CheckGeometryAndTimes(geometry, interval)) {
    return std::move(*error);
  }
  const auto width = static_cast<std::size_t>(geometry.width);
  const auto height = static_cast<std::size_t>(geometry.height);
  const std::size_t stride = indices.stride == 0 ? width : indices.stride;
  if (stride < width) {
    return MakeError(Errc::kStrideTooSmall, "rows %zu bytes apart cannot hold %zu pixels each",
                     stride, width);
  }
  const uint64_t needed = height == 0 ? 0 : uint64_t{stride} * (height - 1) + width;
  if (indices.pixels.size() < needed) {
    return MakeError(
        Errc::kPixelsTooShort, "%zu x %zu pixels, rows %zu bytes apart, need %llu bytes, %zu given",
        width, height, stride, static_cast<unsigned long long>(needed), indices.pixels.size());
  }
  const std::size_t packedSize = (width * height + 1) / 2;
  // Every byte is written by the packer, so none is cleared first (new[] without (), as
  // make_unique_for_overwrite, which not every standard library of C++20 hosts has yet).
  const std::unique_ptr<uint8_t[]> packed(new uint8_t[packedSize == 0 ? 1 : packedSize]);
  if (!detail::PackIndexRows(indices.pixels.data(), stride, width, height, packed.get())) {
    std::optional<Error> error = detail::FindIndexOutOfRange(indices.pixels, stride, width, height);
    if (error) return std::move(*error);
  }
  return Encode(std::span<const uint8_t>(packed.get(), packedSize), geometry, colors, interval);
}

// Reads a packet's header from bytes that may hold anything, reading nothing outside them. An
// Error means the fields cannot be located, so GetSubBitmap must not be given the packet. A
// Header may still list problems (a timestamp that does not read as times, geometry that
// disagrees with itself, fields with lines missing, a code word cut off or bytes left over) that
// leave drawing safe: the decoder stops at each field's end.
inline Result<Header> ParseHeader(std::span<const uint8_t> bytes) {
  using detail::MakeError;
  XsubHeader stored;
  const int32_t status = xsub_read_header(bytes.data(), bytes.size(), &stored);
  if (status != XSUB_PACKET_OK) return detail::StatusError(status, bytes);
  Header header = detail::ReadStoredFields(stored, bytes);
  const std::span<const uint8_t> topField = bytes.subspan(kHeaderSize, header.topFieldSize);
  const std::span<const uint8_t> bottomField =
      bytes.subspan(kHeaderSize + header.topFieldSize, header.bottomFieldSize);
  header.interval = detail::ReadInterval(header.timestamp);
  if (!header.interval) {
    header.problems.push_back(MakeError(Errc::kMalformedTimestamp,
                                        "timestamp \"%s\" is not [hh:mm:ss.mmm-hh:mm:ss.mmm]",
                                        detail::Printable(header.TimestampText()).c_str()));
  } else if (header.interval->endMs < header.interval->startMs) {
    header.problems.push_back(MakeError(Errc::kEndBeforeStart,
                                        "the display ends (%u ms) before it starts (%u ms)",
                                        header.interval->endMs, header.interval->startMs));
  }
  const auto expectedRight = static_cast<uint16_t>(header.left + header.width - 1);
  if (header.right != expectedRight) {
    header.problems.push_back(MakeError(Errc::kRightMismatch,
                                        "right is %u, but left %u + width %u - 1 is %u",
                                        header.right, header.left, header.width, expectedRight));
  }
  const auto expectedBottom = static_cast<uint16_t>(header.top + header.height - 1);
  if (header.bottom != expectedBottom) {
    header.problems.push_back(MakeError(Errc::kBottomMismatch,
                                        "bottom is %u, but top %u + height %u - 1 is %u",
                                        header.bottom, header.top, header.height, expectedBottom));
  }
  detail::CheckField(header, "top", topField);
  detail::CheckField(header, "bottom", bottomField);
  return header;
}

// Draws a packet whose header ParseHeader read from exactly these bytes into target, and returns
// the palette index that GetSubBitmap drew for shown index-0 pixels (see SubBitmapInfo). What is
// drawn comes from the bytes alone: a header of other bytes, or one changed since it was read,
// is refused, and no value in it can make the decoder read outside bytes.
inline Result<int32_t> Draw(const Header& header, std::span<const uint8_t> bytes,
                            const Bitmap& target, Placement at, Shown shown = kAllShown) {
  SubBitmapInfo info;
  XsubHeader stored;
  if (xsub_prepare_draw(bytes.data(), bytes.size(), &info) != XSUB_PACKET_OK ||
      xsub_read_header(bytes.data(), bytes.size(), &stored) != XSUB_PACKET_OK ||
      !detail::HeaderMatches(header, bytes, stored)) {
    return detail::MakeError(
        Errc::kHeaderMismatch,
        "the header was read from other bytes than these %zu, or changed since", bytes.size());
  }
  if (std::optional<Error> error = detail::CheckBitmap(target)) return std::move(*error);
  return detail::DrawPrepared(info, target, at, shown);
}

// Draws the packet in bytes into target, which ParseHeader need not have seen: only whether the
// fields can be located is checked.
inline Result<int32_t> Draw(std::span<const uint8_t> bytes, const Bitmap& target, Placement at,
                            Shown shown = kAllShown) {
  SubBitmapInfo info;
  const int32_t status = xsub_prepare_draw(bytes.data(), bytes.size(), &info);
  if (status != XSUB_PACKET_OK) return detail::StatusError(status, bytes);
  if (std::optional<Error> error = detail::CheckBitmap(target)) return std::move(*error);
  return detail::DrawPrepared(info, target, at, shown);
}

inline Result<int32_t> Draw(const Packet& packet, const Bitmap& target, Placement at,
                            Shown shown = kAllShown) {
  return Draw(packet.bytes(), target, at, shown);
}

// Draws the packet in bytes into indices, one palette index a byte, row y at y * width with the
// packet's own width and height (ParseHeader or xsub_read_header gives them); pixels its fields do
// not reach are 0. indices must hold at least width * height bytes; nothing after them is
// touched. Returns the palette index drawn for shown index-0 pixels, as Draw does.
inline Result<int32_t> DecodeInto(std::span<const uint8_t> bytes, Shown shown,
                                  std::span<uint8_t> indices) {
  using detail::MakeError;
  SubBitmapInfo info;
  const int32_t status = xsub_prepare_draw(bytes.data(), bytes.size(), &info);
  if (status != XSUB_PACKET_OK) return detail::StatusError(status, bytes);
  const std::size_t width = static_cast<std::size_t>(info.width);
  const std::size_t height = static_cast<std::size_t>(info.height);
  if (indices.size() < width * height) {
    return MakeError(Errc::kBadBitmap, "%zu x %zu pixels need %zu index bytes, %zu given", width,
                     height, width * height, indices.size());
  }
  // Drawn packed into the front of indices, rows of whole bytes (an odd width's spare nibble is
  // dropped), then spread in place.
  const std::size_t rowBytes = (width + 1) / 2;
  const std::span<uint8_t> packed = indices.first(rowBytes * height);
  const Bitmap target = {packed, static_cast<int32_t>(2 * rowBytes), static_cast<int32_t>(height)};
  int32_t background = 0;
  if (!detail::DrawsEveryRow(info, target, shown, &background)) {
    std::fill(packed.begin(), packed.end(), uint8_t{0});
    background = detail::DrawPrepared(info, target, {0, 0}, shown);
  }
  detail::SpreadPackedRowsInPlace(indices.data(), width, height);
  return background;
}

// Draws the packet in bytes into an image of its own width and height, one palette index a
// byte; pixels its fields do not reach stay 0. Refuses a packet of more than maxPixels pixels,
// since a few bytes of untrusted input can describe gigabytes of them.
inline Result<IndexImage> Decode(std::span<const uint8_t> bytes, Shown shown = kAllShown,
                                 std::size_t maxPixels = kDefaultMaxDecodePixels) {
  using detail::MakeError;
  XsubHeader stored;
  const int32_t status = xsub_read_header(bytes.data(), bytes.size(), &stored);
  if (status != XSUB_PACKET_OK) return detail::StatusError(status, bytes);
  const std::size_t width = stored.width;
  const std::size_t height = stored.height;
  if (uint64_t{width} * height > maxPixels) {
    return MakeError(Errc::kImageTooLarge, "%zu x %zu pixels, more than the %zu asked for", width,
                     height, maxPixels);
  }
  IndexImage image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.indices.resize(width * height);
  Result<int32_t> background = DecodeInto(bytes, shown, image.indices);
  if (!background) return background.error();
  image.backgroundIndex = *background;
  for (std::size_t entry = 0; entry < 4; ++entry) {
    for (std::size_t byte = 0; byte < 3; ++byte)
      image.palette[entry][byte] = stored.palette[entry][byte];
  }
  return image;
}

inline Result<IndexImage> Decode(const Packet& packet, Shown shown = kAllShown,
                                 std::size_t maxPixels = kDefaultMaxDecodePixels) {
  return Decode(packet.bytes(), shown, maxPixels);
}

}  // namespace xsub

#endif  // XSUB_HPP_
