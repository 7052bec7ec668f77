#include "cli/input_names.h"

#include <utility>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

// The endings of the rows that pass, with or without their dots, joined.
template <typename Pass>
std::string Endings(Pass pass, bool dots, std::string_view separator, std::string_view last) {
  std::vector<std::string> endings;
  for (const track::InputFormat& row : track::InputFormats()) {
    if (!pass(row)) continue;
    endings.emplace_back(dots ? row.ending : row.ending.substr(1));
  }
  std::string out;
  for (std::size_t i = 0; i < endings.size(); ++i) {
    if (i > 0) out += i + 1 == endings.size() ? last : separator;
    out += endings[i];
  }
  return out;
}

std::string KindEnding(track::InputKind kind) {
  return Endings([kind](const track::InputFormat& row) { return row.kind == kind; }, true, ", ",
                 ", ");
}

std::vector<std::pair<std::string, std::string>> Names() {
  using track::InputKind;
  const auto any = [](const track::InputFormat&) { return true; };
  const auto disc = [](const track::InputFormat& row) { return row.disc; };
  return {
      {"{scripts}",
       Endings([](const track::InputFormat& row) { return row.script; }, true, ", ", ", ")},
      {"{subrip}", KindEnding(InputKind::kSubrip)},
      {"{ass}", KindEnding(InputKind::kAss)},
      {"{bdn}", KindEnding(InputKind::kBdnXml)},
      {"{pgs}", KindEnding(InputKind::kPgs)},
      {"{vobsub}", KindEnding(InputKind::kVobSub)},
      {"{vobsub-data}", std::string(track::InputFormatOfKind(InputKind::kVobSub).companion)},
      {"{inputs}", Endings(any, false, " ", " ")},
      {"{disc}", Endings(disc, false, " ", " ")},
  };
}

}  // namespace

std::string WithInputEndings(std::string_view text) {
  static const std::vector<std::pair<std::string, std::string>> names = Names();
  std::string out;
  while (!text.empty()) {
    const std::size_t open = text.find('{');
    out += text.substr(0, open);
    if (open == std::string_view::npos) break;
    text.remove_prefix(open);
    bool named = false;
    for (const auto& [name, endings] : names) {
      if (text.substr(0, name.size()) == name) {
        out += endings;
        text.remove_prefix(name.size());
        named = true;
        break;
      }
    }
    if (!named) {
      out += '{';
      text.remove_prefix(1);
    }
  }
  return out;
}

std::string ScriptFormatNames() {
  return Endings([](const track::InputFormat& row) { return row.script; }, false, ", ", " or ");
}

}  // namespace xsub::tool
