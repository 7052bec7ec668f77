// Names and messages made safe to print: a file name may hold any bytes, and a terminal acts on
// control characters, while JSON readers want UTF-8 text.
#ifndef XSUB_TOOLS_CLI_TEXT_ESCAPE_H_
#define XSUB_TOOLS_CLI_TEXT_ESCAPE_H_

#include <string>
#include <string_view>

namespace xsub::tool {

// Valid UTF-8 as it is, except control characters (U+0000 to U+001F, U+007F to U+009F), which
// become \xHH for each of their bytes, as does every byte that is not part of valid UTF-8.
std::string EscapeForTerminal(std::string_view text);

// The one way a failure reaches stderr: "xsub: " and the message, escaped, on one line.
void PrintErrorLine(std::string_view message);
// "xsub: note: " and the message, escaped: something done that the user did not ask for.
void PrintNote(std::string_view message);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_TEXT_ESCAPE_H_
