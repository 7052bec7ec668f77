#include "cli/text_escape.h"

#include <cstdint>
#include <cstdio>

#include "common/text.h"

namespace xsub::tool {
namespace {

using common::IsControl;
using common::Utf8SequenceLength;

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

void PrintErrorLine(std::string_view message) {
  // What was printed before the failure comes first, as a reader of both streams expects.
  std::fflush(stdout);
  std::fprintf(stderr, "xsub: %s\n", EscapeForTerminal(message).c_str());
}

void PrintNote(std::string_view message) {
  std::fprintf(stderr, "xsub: note: %s\n", EscapeForTerminal(message).c_str());
}

}  // namespace xsub::tool
