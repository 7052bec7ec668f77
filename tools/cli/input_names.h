// The library's table of inputs as the tool's texts name it: help texts, the manual page and the
// completion write {pgs} (and the like) where an input's ending goes, filled in from the table,
// so that no text of the tool spells an ending the table may change.
#ifndef XSUB_TOOLS_CLI_INPUT_NAMES_H_
#define XSUB_TOOLS_CLI_INPUT_NAMES_H_

#include <string>
#include <string_view>

namespace xsub::tool {

// text with each name in braces replaced: {scripts} ".srt, .ass, .ssa", {subrip}, {ass} (with
// SSA's), {bdn}, {pgs}, {vobsub} and {vobsub-data} their endings, {inputs} every ending as the
// completion lists them ("srt ass ..."), {disc} the disc tracks' ("sup idx"). Other braces
// stay as they are.
std::string WithInputEndings(std::string_view text);

// "srt, ass or ssa": the names --format takes.
std::string ScriptFormatNames();

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_INPUT_NAMES_H_
