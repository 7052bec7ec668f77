#include "track/script/text_encoding.h"

#include "common/text.h"

namespace xsub::track {
namespace {

using common::AppendUtf8;

constexpr uint32_t kReplacement = 0xFFFD;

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
  if (common::IsValidUtf8(text)) {
    decoded.utf8.assign(text);
    decoded.fileOffset = bytes.size() - text.size();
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
