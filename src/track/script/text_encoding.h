// Script text as UTF-8: a byte-order mark dropped, UTF-16 read by its byte-order mark (as some
// editors save scripts), and other text that is not UTF-8 read as Latin-1, the encoding of most
// older SubRip files that are not UTF-8.
#ifndef XSUB_TRACK_SCRIPT_TEXT_ENCODING_H_
#define XSUB_TRACK_SCRIPT_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace xsub::track {

struct DecodedText {
  std::string utf8;
  bool readAsLatin1 = false;
  bool readAsUtf16 = false;  // a surrogate without its pair became U+FFFD
  // Where utf8 is the file's own bytes, how many of the file come before it (a byte-order
  // mark's); nothing where it was converted, so that no byte of it names one of the file.
  std::optional<std::size_t> fileOffset;
};

DecodedText DecodeScriptText(std::span<const uint8_t> bytes);

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_TEXT_ENCODING_H_
