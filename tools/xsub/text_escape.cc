/*
 * Turns arbitrary bytes into text fit for a terminal or a JSON string, and prints the tool's
 * messages to stderr. Both escapers walk the text from the front: one decoder measures the next
 * UTF-8 sequence, the escaper copies or escapes it, then removes it. A length of 0 from the
 * decoder stands for a single undecodable byte, so each turn of either loop shortens the text.
 */
#include "xsub/text_escape.h"

#include <cstdint>
#include <cstdio>

namespace xsub::tool {
namespace {

// The length of the well-formed UTF-8 sequence at the start of text, or 0 when it is not one
// (overlong forms, surrogates and code points beyond U+10FFFF are not).
std::size_t Utf8SequenceLength(std::string_view text, uint32_t* codePoint) {
  // The text must not be empty. codePoint is written only when the result is not 0.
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
  // The lead byte alone does not rule out every bad sequence: E0 80 AF decodes to 0x2F, which is
  // below 0x800 and so refused as overlong.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

bool IsControl(uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

void AppendHex(std::string& out, const char* format, unsigned value) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, format, value);
  out += escaped;
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    uint32_t codePoint = 0;
    const std::size_t length = Utf8SequenceLength(text, &codePoint);
    if (length == 0 || IsControl(codePoint)) {
      // A control character can take two bytes: U+0085 is C2 85 and comes out as \xC2\x85.
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < bytes; ++i) {
        AppendHex(out, "\\x%02X", static_cast<unsigned char>(text[i]));
      }
      text.remove_prefix(bytes);
      continue;
    }
    out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    uint32_t codePoint = 0;
    const std::size_t length = Utf8SequenceLength(text, &codePoint);
    if (length == 0) {
      AppendHex(out, "\\\\x%02X", static_cast<unsigned char>(text[0]));
      // Only the one byte goes, so that decoding resumes at the next: E2 41 gives an escaped E2
      // and then a plain A.
      text.remove_prefix(1);
      continue;
    }
    if (codePoint == '"' || codePoint == '\\') {
      out += '\\';
      out += static_cast<char>(codePoint);
    } else if (IsControl(codePoint)) {
      AppendHex(out, "\\u%04X", codePoint);
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out + "\"";
}

void PrintErrorLine(std::string_view message) {
  // What was printed before the failure comes first, as a reader of both streams expects.
  std::fflush(stdout);
  std::fprintf(stderr, "xsub: %s\n", EscapeForTerminal(message).c_str());
}

void PrintNote(std::string_view message) {
  std::fprintf(stderr, "xsub: note: %s\n", EscapeForTerminal(message).c_str());
}

}  // namespace xsub::tool
