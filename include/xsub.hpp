// libxsub for C++ hosts: packets that release themselves, an encoder that checks its arguments,
// a header reader for untrusted bytes, and a drawer that fills SubBitmapInfo from what it read.
//
// Header-only over the C ABI of xsub.h: everything here is inline, so a host links the same
// libxsub and nothing more. No exception is needed: every operation that can fail returns a
// Result holding either its value or an Error (a code and a sentence naming what is wrong).
// Strings and vectors allocate with the host's allocator, which may throw std::bad_alloc as usual.
#ifndef XSUB_HPP_
#define XSUB_HPP_

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "xsub.h"

namespace xsub {

// The layout of a packet: a 53-byte header, the coded top field, then the coded bottom field.
inline constexpr std::size_t kHeaderSize = 53;
inline constexpr std::size_t kTimestampSize = 27;
// The header's text keeps two digits of hours, so later times cannot be read back.
inline constexpr uint32_t kMaxTimeMs = 100u * 3600000u - 1u;

enum class Errc {
  // Encode
  kNegativeSize,        // width or height below 0
  kSizeTooLarge,        // width or height above 65535, which the header cannot hold
  kPositionOutOfRange,  // left or top outside -32768 to 65535
  kPixelsTooShort,      // fewer than (width * height) / 2 bytes of pixels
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
  // Draw
  kBadBitmap,       // negative size, or fewer bytes than (width * height) / 2
  kHeaderMismatch,  // the header was read from other bytes than those given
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
  }
  return "unknown";
}

struct Error {
  Errc code;
  std::string message;
};

// Either a value or an Error. value() and operator* require ok().
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  T& value() & noexcept { return *std::get_if<0>(&state_); }
  const T& value() const& noexcept { return *std::get_if<0>(&state_); }
  T&& value() && noexcept { return std::move(*std::get_if<0>(&state_)); }
  T& operator*() & noexcept { return value(); }
  const T& operator*() const& noexcept { return value(); }
  T* operator->() noexcept { return &value(); }
  const T* operator->() const noexcept { return &value(); }
  // Requires !ok().
  const Error& error() const noexcept { return *std::get_if<1>(&state_); }

 private:
  std::variant<T, Error> state_;
};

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

using Color = std::array<uint8_t, 3>;  // copied into the palette as given, never interpreted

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
// left or top reads back as its two's complement (-5 as 65531).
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
// toward zero.
struct Placement {
  int32_t left = 0;
  int32_t top = 0;
};

// shown[i] false hides palette index i (drawn as 0).
using Shown = std::array<bool, 4>;
inline constexpr Shown kAllShown = {true, true, true, true};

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

inline uint16_t ReadLe16(const uint8_t* at) noexcept {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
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

}  // namespace detail

// Encodes packed 4-bit pixels (palette indices 0 to 3, lines back to back) into a packet with
// palette entries 1 to 3 from colors. Arguments that the raw encoder would take without complaint
// but that the packet cannot hold (16-bit geometry, two digits of hours) are errors here.
inline Result<Packet> Encode(std::span<const uint8_t> packedPixels, const Geometry& geometry,
                             const std::array<Color, 3>& colors, const Interval& interval) {
  using detail::MakeError;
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
  const uint64_t needed =
      uint64_t{static_cast<uint32_t>(geometry.width)} * static_cast<uint32_t>(geometry.height) / 2;
  if (packedPixels.size() < needed) {
    return MakeError(Errc::kPixelsTooShort, "%d x %d pixels need %llu bytes, %zu given",
                     geometry.width, geometry.height, static_cast<unsigned long long>(needed),
                     packedPixels.size());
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
  uint8_t palette[9];
  for (std::size_t entry = 0; entry < 3; ++entry) {
    for (std::size_t byte = 0; byte < 3; ++byte) palette[entry * 3 + byte] = colors[entry][byte];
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

// Reads a packet's header from bytes that may hold anything, reading nothing outside them. An
// Error means the fields cannot be located, so GetSubBitmap must not be given the packet. A
// Header may still list problems (a timestamp that does not read as times, geometry that
// disagrees with itself, fields with lines missing, a code word cut off or bytes left over) that
// leave drawing safe: the decoder stops at each field's end.
inline Result<Header> ParseHeader(std::span<const uint8_t> bytes) {
  using detail::MakeError;
  if (bytes.size() < kHeaderSize) {
    return MakeError(Errc::kTruncatedHeader, "%zu bytes: a packet has a %zu-byte header",
                     bytes.size(), kHeaderSize);
  }
  if (bytes.size() - kHeaderSize > 0x7FFFFFFF) {
    return MakeError(Errc::kPacketTooLarge, "%zu bytes: the decoder reaches 2 GiB of fields",
                     bytes.size());
  }
  Header header;
  const uint8_t* const at = bytes.data();
  for (std::size_t i = 0; i < kHeaderSize; ++i) header.raw[i] = at[i];
  for (std::size_t i = 0; i < kTimestampSize; ++i) header.timestamp[i] = static_cast<char>(at[i]);
  header.width = detail::ReadLe16(at + 27);
  header.height = detail::ReadLe16(at + 29);
  header.left = detail::ReadLe16(at + 31);
  header.top = detail::ReadLe16(at + 33);
  header.right = detail::ReadLe16(at + 35);
  header.bottom = detail::ReadLe16(at + 37);
  header.bottomFieldOffset = detail::ReadLe16(at + 39);
  for (std::size_t entry = 0; entry < 4; ++entry) {
    for (std::size_t byte = 0; byte < 3; ++byte)
      header.palette[entry][byte] = at[41 + 3 * entry + byte];
  }
  header.packetSize = bytes.size();
  const std::size_t fieldBytes = bytes.size() - kHeaderSize;
  if (header.bottomFieldOffset > fieldBytes) {
    return MakeError(Errc::kBottomFieldOutOfRange,
                     "bottomFieldOffset %u points past the %zu bytes of fields (packet cut "
                     "short?)",
                     header.bottomFieldOffset, fieldBytes);
  }
  header.topFieldSize = header.bottomFieldOffset;
  header.bottomFieldSize = fieldBytes - header.topFieldSize;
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
// the palette index that GetSubBitmap drew for shown index-0 pixels (see SubBitmapInfo).
inline Result<int32_t> Draw(const Header& header, std::span<const uint8_t> bytes,
                            const Bitmap& target, Placement at, Shown shown = kAllShown) {
  using detail::MakeError;
  bool sameHeader = bytes.size() == header.packetSize && bytes.size() >= kHeaderSize;
  for (std::size_t i = 0; sameHeader && i < kHeaderSize; ++i)
    sameHeader = bytes[i] == header.raw[i];
  if (!sameHeader) {
    return MakeError(Errc::kHeaderMismatch, "the header was read from other bytes than these %zu",
                     bytes.size());
  }
  if (target.width < 0 || target.height < 0) {
    return MakeError(Errc::kBadBitmap, "bitmap of %d x %d pixels", target.width, target.height);
  }
  const int64_t bound = int64_t{target.width} * target.height / 2;
  if (target.pixels.size() < static_cast<uint64_t>(bound)) {
    return MakeError(Errc::kBadBitmap, "a %d x %d bitmap needs %lld bytes, %zu given", target.width,
                     target.height, static_cast<long long>(bound), target.pixels.size());
  }
  SubBitmapInfo info{};
  info.rleData = bytes.data() + kHeaderSize;
  info.topFieldStart = 0;
  info.bottomFieldStart = header.bottomFieldOffset;
  info.dataEnd = static_cast<int32_t>(bytes.size() - kHeaderSize);
  info.width = header.width;
  info.height = header.height;
  for (std::size_t i = 0; i < 4; ++i) info.colorShown[i] = shown[i] ? 1 : 0;
  info.bitmap = target.pixels.data();
  info.bitmapWidth = target.width;
  info.bitmapHeight = target.height;
  info.left = at.left;
  info.top = at.top;
  GetSubBitmap(&info);
  return info.backgroundIndex;
}

inline Result<int32_t> Draw(std::span<const uint8_t> bytes, const Bitmap& target, Placement at,
                            Shown shown = kAllShown) {
  Result<Header> header = ParseHeader(bytes);
  if (!header) return header.error();
  return Draw(*header, bytes, target, at, shown);
}

inline Result<int32_t> Draw(const Packet& packet, const Bitmap& target, Placement at,
                            Shown shown = kAllShown) {
  return Draw(packet.bytes(), target, at, shown);
}

}  // namespace xsub

#endif  // XSUB_HPP_
