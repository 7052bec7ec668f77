#include "track/script/text_encoding.h"

namespace xsub::track {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& text, uint32_t codePoint) {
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

// UTF-16 after its byte-order mark; a lone surrogate or a last odd byte becomes U+FFFD.
std::string Utf16ToUtf8(std::span<const uint8_t> bytes, bool bigEndian) {
  auto unit = [&](std::size_t at) {
    return bigEndian ? static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1])
                     : static_cast<uint32_t>(bytes[at + 1] << 8 | bytes[at]);
  };
  std::string text;
  text.reserve(bytes.size() * 3 / 2);
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const uint32_t first = unit(at);
    if (first >= 0xD800 && first <= 0xDBFF && at + 3 < bytes.size()) {
      const uint32_t second = unit(at + 2);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        AppendUtf8(text, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        at += 2;
        continue;
      }
    }
    AppendUtf8(text, first >= 0xD800 && first <= 0xDFFF ? kReplacement : first);
  }
  if (at < bytes.size()) AppendUtf8(text, kReplacement);
  return text;
}

}  // namespace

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
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    at += length;
  }
  return true;
}

DecodedText DecodeScriptText(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    DecodedText decoded;
    decoded.utf8 = Utf16ToUtf8(bytes.subspan(2), bytes[0] == 0xFE);
    decoded.readAsUtf16 = true;
    return decoded;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  DecodedText decoded;
  if (IsValidUtf8(text)) {
    decoded.utf8.assign(text);
    return decoded;
  }
  decoded.readAsLatin1 = true;
  decoded.utf8.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      decoded.utf8 += c;
    } else {
      decoded.utf8 += static_cast<char>(0xC0 | (byte >> 6));
      decoded.utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return decoded;
}

}  // namespace xsub::track
