#include "track/script/ass_override_tags.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/text.h"
#include "track/script/event_fault.h"

namespace xsub::track {
namespace {

// What may follow a tag's name where its argument starts.
enum class Argument {
  kNumber,        // \fs20, \bord2.5, \frz-10, \b (back to the style's value)
  kColour,        // \1c&H00FFFF&, \alpha&H80&, \c (back to the style's colour): read whole
  kName,          // \fnArial, \rStyle: any text is a name
  kParenthesised  // \pos(10,20), \t(0,500,\fs30): nothing but the parentheses
};

struct KnownTag {
  std::string_view name;
  Argument argument;
};

// Every tag libass 0.17 reads. libass takes the first tag in its own order whose name begins
// what follows the backslash, so that "\blah" would be "\b" with a bad argument "lah". Here a
// tag is known when a name of this table begins it AND what is left after that name can start
// the name's argument (a colour must be one whole): "\blah" is then unknown, as its author
// meant no "\b" there, and "\bord2" and "\be1" are known whichever of "\b", "\bord" and "\be"
// is tried first. Names are matched case for case, as libass does ("\K" is not "\k").
constexpr std::array kKnownTags = {
    KnownTag{"xbord", Argument::kNumber},
    KnownTag{"ybord", Argument::kNumber},
    KnownTag{"xshad", Argument::kNumber},
    KnownTag{"yshad", Argument::kNumber},
    KnownTag{"fax", Argument::kNumber},
    KnownTag{"fay", Argument::kNumber},
    KnownTag{"iclip", Argument::kParenthesised},
    KnownTag{"blur", Argument::kNumber},
    KnownTag{"fscx", Argument::kNumber},
    KnownTag{"fscy", Argument::kNumber},
    KnownTag{"fsc", Argument::kNumber},
    KnownTag{"fsp", Argument::kNumber},
    KnownTag{"fs", Argument::kNumber},
    KnownTag{"bord", Argument::kNumber},
    KnownTag{"move", Argument::kParenthesised},
    KnownTag{"frx", Argument::kNumber},
    KnownTag{"fry", Argument::kNumber},
    KnownTag{"frz", Argument::kNumber},
    KnownTag{"fr", Argument::kNumber},
    KnownTag{"fn", Argument::kName},
    KnownTag{"alpha", Argument::kColour},
    KnownTag{"an", Argument::kNumber},
    KnownTag{"a", Argument::kNumber},
    KnownTag{"pos", Argument::kParenthesised},
    KnownTag{"fade", Argument::kParenthesised},
    KnownTag{"fad", Argument::kParenthesised},
    KnownTag{"org", Argument::kParenthesised},
    KnownTag{"t", Argument::kParenthesised},
    KnownTag{"clip", Argument::kParenthesised},
    KnownTag{"c", Argument::kColour},
    KnownTag{"1c", Argument::kColour},
    KnownTag{"2c", Argument::kColour},
    KnownTag{"3c", Argument::kColour},
    KnownTag{"4c", Argument::kColour},
    KnownTag{"1a", Argument::kColour},
    KnownTag{"2a", Argument::kColour},
    KnownTag{"3a", Argument::kColour},
    KnownTag{"4a", Argument::kColour},
    KnownTag{"r", Argument::kName},
    KnownTag{"be", Argument::kNumber},
    KnownTag{"b", Argument::kNumber},
    KnownTag{"i", Argument::kNumber},
    KnownTag{"kf", Argument::kNumber},
    KnownTag{"ko", Argument::kNumber},
    KnownTag{"kt", Argument::kNumber},
    KnownTag{"K", Argument::kNumber},
    KnownTag{"k", Argument::kNumber},
    KnownTag{"shad", Argument::kNumber},
    KnownTag{"s", Argument::kNumber},
    KnownTag{"u", Argument::kNumber},
    KnownTag{"pbo", Argument::kNumber},
    KnownTag{"p", Argument::kNumber},
    KnownTag{"q", Argument::kNumber},
    KnownTag{"fe", Argument::kNumber},
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
using common::IsDigit;
bool IsHexDigit(char c) { return common::HexDigitValue(c) >= 0; }

// A colour or an opacity is all hex digits, so it is read up to its closing '&' or its end:
// "&H00FFFF&", "HFF", "80". Letters after \c, as in "\cfoo", make no colour though "f" is a
// hex digit.
bool IsColour(std::string_view rest) {
  std::size_t at = 0;
  if (at < rest.size() && rest[at] == '&') ++at;
  if (at < rest.size() && (rest[at] == 'H' || rest[at] == 'h')) ++at;
  while (at < rest.size() && IsHexDigit(rest[at])) ++at;
  // What follows a closing '&' is a comment, as it is after any other argument.
  if (at < rest.size() && rest[at] == '&') return true;
  return at == rest.size() || IsSpace(rest[at]);
}

bool StartsArgument(Argument argument, std::string_view rest) {
  if (rest.empty() || IsSpace(rest.front())) return true;
  const char first = rest.front();
  switch (argument) {
    case Argument::kNumber:
      return IsDigit(first) || first == '-' || first == '+' || first == '.';
    case Argument::kColour:
      return IsColour(rest);
    case Argument::kName:
      return true;
    case Argument::kParenthesised:
      return false;
  }
  return false;
}

// name runs from after the backslash to the next '(' or '\' or the block's end, as libass cuts
// it: "fs20 " of "{\fs20 \bord2}", with the spaces before the next tag.
bool IsKnown(std::string_view name) {
  return std::any_of(kKnownTags.begin(), kKnownTags.end(), [name](const KnownTag& tag) {
    return name.starts_with(tag.name) && StartsArgument(tag.argument, name.substr(tag.name.size()));
  });
}

std::string Shown(std::string_view name) {
  // Appended: GCC 12 warns falsely about "literal" + std::string here.
  std::string shown = "\\";
  return shown.append(name.substr(0, name.find_first_of(" \t")));
}

// The text inside one pair of braces, the fault's offset in it. Text before the first
// backslash, and a block without one, is a comment.
MaybeFault FindUnknownInBlock(std::string_view block) {
  std::size_t at = 0;
  while ((at = block.find('\\', at)) != std::string_view::npos) {
    const std::size_t slash = at;
    ++at;
    while (at < block.size() && IsSpace(block[at])) ++at;
    std::size_t nameEnd = block.find_first_of("(\\", at);
    if (nameEnd == std::string_view::npos) nameEnd = block.size();
    const std::string_view name = block.substr(at, nameEnd - at);
    // A backslash followed by nothing or by spaces alone names no tag.
    if (name.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (!IsKnown(name)) return Fault{"unknown override tag " + Shown(name), slash};
    at = nameEnd;
    if (at >= block.size() || block[at] != '(') continue;
    // Arguments end at the first ')', tags inside a \t too: "\t(\clip(1,2,3,4))" holds
    // "\clip(1,2,3,4", whose own ')' is missing, which libass takes as it takes a block's end.
    const std::size_t open = at + 1;
    const std::size_t close = std::min(block.find(')', open), block.size());
    const bool transform = name.substr(0, name.find_first_of(" \t")) == "t";
    if (transform) {
      if (MaybeFault inner = FindUnknownInBlock(block.substr(open, close - open))) {
        inner->offset += open;
        return inner;
      }
    }
    at = close;
  }
  return std::nullopt;
}

}  // namespace

MaybeFault FindUnknownOverrideTag(std::string_view eventText) {
  for (std::size_t at = 0; at < eventText.size(); ++at) {
    // "\{" and "\}" are braces shown as text.
    if (eventText[at] == '\\' && at + 1 < eventText.size() &&
        (eventText[at + 1] == '{' || eventText[at + 1] == '}')) {
      ++at;
      continue;
    }
    if (eventText[at] != '{') continue;
    const std::size_t end = eventText.find('}', at + 1);
    // A brace that no other closes is text too.
    if (end == std::string_view::npos) break;
    if (MaybeFault fault = FindUnknownInBlock(eventText.substr(at + 1, end - at - 1))) {
      fault->offset += at + 1;
      return fault;
    }
    at = end;
  }
  return std::nullopt;
}

void CheckOverrideTags(std::string_view eventText, const Place& place,
                       std::optional<uint64_t> textByte, Report& report) {
  if (const MaybeFault fault = FindUnknownOverrideTag(eventText)) {
    report.Fail(EventProblem(place, *fault, textByte));
  }
}

}  // namespace xsub::track
