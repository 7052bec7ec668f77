/*
 * Turns script bytes into UTF-8: DecodeScriptText drops a leading byte-order mark, keeps the text
 * if IsValidUtf8 accepts it and otherwise converts all of it from Latin-1.
 */
#include "track/text_encoding.h"

namespace xsub::track {

bool IsValidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<uint8_t>(text[at]);
    std::size_t length = 0;
    uint32_t codePoint = 0;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      codePoint = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      codePoint = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      codePoint = lead & 0x07u;
    } else {
      // A continuation byte (0x80 to 0xBF) without a lead byte, or 0xF8 and above.
      return false;
    }
    if (text.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<uint8_t>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past Unicode's end are not UTF-8.
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by sequence length. The bytes C0 AF decode to 0x2F, below the 0x80 that
    // two bytes must reach, so they are refused.
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    at += length;
  }
  return true;
}

DecodedText DecodeScriptText(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  DecodedText decoded;
  if (IsValidUtf8(text)) {
    decoded.utf8.assign(text);
    return decoded;
  }
  // A single invalid sequence switches the whole text, so valid multi-byte characters in it become
  // several Latin-1 characters.
  decoded.readAsLatin1 = true;
  decoded.utf8.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      decoded.utf8 += c;
    } else {
      // Latin-1 values equal their code points, so two bytes are enough: 0xE9 becomes C3 A9.
      decoded.utf8 += static_cast<char>(0xC0 | (byte >> 6));
      decoded.utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return decoded;
}

}  // namespace xsub::track
