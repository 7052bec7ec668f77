// Characters as the readers and writers of text see them: digits, blanks, UTF-8 sequences and
// JSON strings, each rule written once.
#ifndef XSUB_COMMON_TEXT_H_
#define XSUB_COMMON_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace xsub::common {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Letters in ASCII case, every other byte as it is: the keywords, codes and endings that files
// spell are ASCII, and no locale may change what they mean.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

constexpr bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr bool StartsWithCaseBlind(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsCaseBlind(text.substr(0, prefix.size()), prefix);
}

// A file's ending with its dot (".sup"), in lower case: file systems keep the case a name was
// given, and endings are matched without it.
inline std::string LowerExtension(const std::filesystem::path& file) {
  return AsciiLower(file.extension().string());
}

// The blanks of the C locale's isspace, for text whose fields may be padded by any of them.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";

// text without the characters of blanks at either end; by default spaces and tabs, the blanks
// inside a line.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks = " \t") {
  while (!text.empty() && blanks.find(text.front()) != std::string_view::npos) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blanks.find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  return text;
}

// The length of the well-formed UTF-8 sequence at the start of text, with its code point in
// *codePoint, or 0 when it is not one: overlong forms, surrogates and code points beyond U+10FFFF
// are not. text is not empty.
constexpr std::size_t Utf8SequenceLength(std::string_view text, uint32_t* codePoint) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  uint32_t value = 0;
  uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3Fu);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

constexpr bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    uint32_t codePoint = 0;
    const std::size_t length = Utf8SequenceLength(text, &codePoint);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// codePoint (at most U+10FFFF) appended to text as UTF-8.
inline void AppendUtf8(std::string& text, uint32_t codePoint) {
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    text += static_cast<char>(0xC0 | (codePoint >> 6));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    text += static_cast<char>(0xE0 | (codePoint >> 12));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (codePoint >> 18));
    text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// C0 and C1 controls and DEL: what a terminal acts on rather than shows.
constexpr bool IsControl(uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// text as a JSON string: UTF-8 stays as it is, controls become \uXXXX, and a byte that is not
// UTF-8 becomes the text \xHH (the backslash escaped), so that the string stays valid JSON and
// still says which byte it was.
inline std::string JsonString(std::string_view text) {
  std::string out = "\"";
  char escaped[8];
  while (!text.empty()) {
    uint32_t codePoint = 0;
    const std::size_t length = Utf8SequenceLength(text, &codePoint);
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\\\x%02X", static_cast<unsigned char>(text[0]));
      out += escaped;
      text.remove_prefix(1);
      continue;
    }
    if (codePoint == '"' || codePoint == '\\') {
      out += '\\';
      out += static_cast<char>(codePoint);
    } else if (IsControl(codePoint)) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(codePoint));
      out += escaped;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out + "\"";
}

}  // namespace xsub::common

#endif  // XSUB_COMMON_TEXT_H_
