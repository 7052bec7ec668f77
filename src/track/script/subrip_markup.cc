#include "track/script/subrip_markup.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/text.h"

namespace xsub::track {
namespace {

using common::AppendUtf8;
using common::AsciiLower;
using common::IsDigit;
using common::Trim;
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct NamedColor {
  const char* name;
  uint32_t rgb;
};
constexpr NamedColor kNamedColors[] = {
    {"white", 0xFFFFFF}, {"black", 0x000000},   {"red", 0xFF0000},     {"green", 0x008000},
    {"lime", 0x00FF00},  {"blue", 0x0000FF},    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},
    {"aqua", 0x00FFFF},  {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"gray", 0x808080},
    {"grey", 0x808080},  {"silver", 0xC0C0C0},  {"maroon", 0x800000},  {"olive", 0x808000},
    {"teal", 0x008080},  {"navy", 0x000080},    {"purple", 0x800080},  {"orange", 0xFFA500},
};

std::optional<uint32_t> ParseColor(std::string_view value) {
  const std::string lower = AsciiLower(Trim(value));
  for (const NamedColor& named : kNamedColors) {
    if (lower == named.name) return named.rgb;
  }
  std::string_view hex = lower;
  if (hex.starts_with('#')) hex.remove_prefix(1);
  if (hex.size() != 6 && hex.size() != 3) return std::nullopt;
  uint32_t rgb = 0;
  for (const char c : hex) {
    const int digit = common::HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    rgb = rgb * 16 + static_cast<uint32_t>(digit);
    if (hex.size() == 3) rgb = rgb * 16 + static_cast<uint32_t>(digit);
  }
  return rgb;
}

// ASS writes colours blue first.
std::string AssColor(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "&H%02X%02X%02X&", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return text;
}

// The value of name="..." (or '...', or bare) inside a tag's attributes.
std::optional<std::string_view> AttributeValue(std::string_view attributes, std::string_view name) {
  const std::string lower = AsciiLower(attributes);
  std::size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    const bool startsWord = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == '\t';
    std::size_t after = at + name.size();
    while (after < lower.size() && lower[after] == ' ') ++after;
    if (!startsWord || after >= lower.size() || lower[after] != '=') {
      at += name.size();
      continue;
    }
    ++after;
    while (after < lower.size() && lower[after] == ' ') ++after;
    if (after < lower.size() && (lower[after] == '"' || lower[after] == '\'')) {
      const char quote = lower[after];
      const std::size_t end = lower.find(quote, after + 1);
      if (end == std::string::npos) return attributes.substr(after + 1);
      return attributes.substr(after + 1, end - after - 1);
    }
    std::size_t end = after;
    while (end < lower.size() && lower[end] != ' ') ++end;
    return attributes.substr(after, end - after);
  }
  return std::nullopt;
}

// A character reference names a character that is drawn; one naming a control character, a
// surrogate or nothing at all stays the text it is written as.
bool IsDrawnCodePoint(uint32_t codePoint) {
  return codePoint >= 0x20 && !(codePoint >= 0x7F && codePoint <= 0x9F) &&
         !(codePoint >= 0xD800 && codePoint <= 0xDFFF) && codePoint <= 0x10FFFF;
}

// "&amp;", "&#38;" or "&#x26;" at text[at], as the character it names and its length.
std::optional<std::pair<uint32_t, std::size_t>> CharacterReference(std::string_view text,
                                                                   std::size_t at) {
  constexpr std::size_t kLongest = 10;  // "&#x10FFFF;"
  const std::size_t end = text.substr(at, kLongest + 1).find(';');
  if (end == std::string_view::npos || end < 2) return std::nullopt;
  const std::string_view body = text.substr(at + 1, end - 1);
  const std::size_t length = end + 1;
  static constexpr std::pair<const char*, uint32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& [name, codePoint] : kNamed) {
    if (body == name) return std::pair{codePoint, length};
  }
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  uint32_t codePoint = 0;
  for (const char c : digits) {
    const int digit = hex ? common::HexDigitValue(c) : IsDigit(c) ? c - '0' : -1;
    if (digit < 0) return std::nullopt;
    codePoint = codePoint * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
  }
  if (!IsDrawnCodePoint(codePoint)) return std::nullopt;
  return std::pair{codePoint, length};
}

// The older \a numbering: 1 to 3 along the bottom, 5 to 7 along the top, 9 to 11 in the middle.
std::optional<char> NumpadOfLegacyAlignment(std::string_view digits) {
  static constexpr std::pair<const char*, char> kPlaces[] = {
      {"1", '1'}, {"2", '2'}, {"3", '3'},  {"5", '7'},  {"6", '8'},
      {"7", '9'}, {"9", '4'}, {"10", '5'}, {"11", '6'},
  };
  for (const auto& [legacy, numpad] : kPlaces) {
    if (digits == legacy) return numpad;
  }
  return std::nullopt;
}

// "&HBBGGRR&" as ASS writes a colour: one to six hex digits, the closing '&' optional.
bool IsAssColor(std::string_view text) {
  if (!text.starts_with("&H") && !text.starts_with("&h")) return false;
  text.remove_prefix(2);
  if (text.ends_with('&')) text.remove_suffix(1);
  return !text.empty() && text.size() <= 6 && std::all_of(text.begin(), text.end(), [](char c) {
    return common::HexDigitValue(c) >= 0;
  });
}

// One tag of an override block, "an8" or "i1", as the tag handed to libass, or nothing when it
// is not one that SubRip text is drawn with.
std::optional<std::string> KnownOverrideTag(std::string_view name, std::string_view argument) {
  if (name == "an" && argument.size() == 1 && argument[0] >= '1' && argument[0] <= '9') {
    std::string tag("\\an");
    return tag.append(argument);
  }
  if (name == "a") {
    if (const std::optional<char> numpad = NumpadOfLegacyAlignment(argument)) {
      return std::string("\\an") + *numpad;
    }
  }
  if ((name == "c" || name == "1c") && IsAssColor(argument)) {
    std::string tag("\\");
    return tag.append(name).append(argument);
  }
  if ((name == "i" || name == "b" || name == "u" || name == "s") &&
      (argument == "0" || argument == "1")) {
    // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string here.
    std::string tag("\\");
    return tag.append(name).append(argument);
  }
  return std::nullopt;
}

class MarkupConverter {
 public:
  MarkupConverter(bool strict, const Place& firstLine) : strict_(strict), firstLine_(firstLine) {}

  MarkupResult Convert(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && !result_.error) {
      const char c = text[at];
      if (c == '<' && TakeTag(text, at)) continue;
      if (c == '{' && TakeOverrideBlock(text, at)) continue;
      if (c == '&' && TakeCharacterReference(text, at)) continue;
      if (c == '\n') {
        result_.assText += "\\N";
        ++lineOffset_;
      } else {
        AppendCharacter(c);
      }
      ++at;
    }
    return std::move(result_);
  }

 private:
  // One byte of text as libass draws it, and nothing it could read as markup.
  void AppendCharacter(char c) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '\\') {
      // A word joiner after it keeps "\N", "\h" and the like from reading as line breaks or
      // spaces: SubRip text has no escapes.
      result_.assText += "\\\xE2\x81\xA0";
    } else if (c == '{' || c == '}') {
      result_.assText += '\\';
      result_.assText += c;
    } else if (c == '\t') {
      result_.assText += ' ';
    } else if (byte >= 0x20 && byte != 0x7F) {
      result_.assText += c;
    }
  }

  void Skip(std::string what) {
    if (result_.error) return;
    if (strict_) {
      result_.error = Problem({firstLine_.file, firstLine_.event, firstLine_.line + lineOffset_},
                              "unknown " + what);
    } else {
      result_.skipped.push_back({std::move(what), lineOffset_});
    }
  }

  bool TakeCharacterReference(std::string_view text, std::size_t& at) {
    const auto reference = CharacterReference(text, at);
    if (!reference) return false;
    std::string character;
    AppendUtf8(character, reference->first);
    for (const char c : character) AppendCharacter(c);
    at += reference->second;
    return true;
  }

  // Reads a tag at text[at] ('<'). Returns false for a '<' that starts no tag (a lone "<" or
  // "a < b"), which stays text.
  bool TakeTag(std::string_view text, std::size_t& at) {
    std::size_t inside = at + 1;
    const bool closing = inside < text.size() && text[inside] == '/';
    if (closing) ++inside;
    if (inside >= text.size() || !IsLetter(text[inside])) return false;
    const std::size_t end = text.find_first_of(">\n", inside);
    if (end == std::string_view::npos || text[end] != '>') return false;
    std::size_t nameEnd = inside;
    while (nameEnd < end && IsLetter(text[nameEnd])) ++nameEnd;
    const std::string name = AsciiLower(text.substr(inside, nameEnd - inside));
    const std::string_view attributes = text.substr(nameEnd, end - nameEnd);
    at = end + 1;
    if (name == "i" || name == "b" || name == "u" || name == "s") {
      result_.assText += "{\\" + name + (closing ? "0}" : "1}");
    } else if (name == "br") {
      if (!closing) result_.assText += "\\N";
    } else if (name == "font") {
      TakeFont(closing, attributes);
    } else {
      Skip("tag <" + name + ">");
    }
    return true;
  }

  void TakeFont(bool closing, std::string_view attributes) {
    if (closing) {
      if (!colors_.empty()) colors_.pop_back();
      result_.assText += colors_.empty() ? std::string("{\\c}") : "{\\c" + colors_.back() + "}";
      return;
    }
    const std::optional<std::string_view> value = AttributeValue(attributes, "color");
    const std::optional<uint32_t> rgb = value ? ParseColor(*value) : std::nullopt;
    if (value && !rgb) Skip("colour \"" + std::string(*value) + "\" in <font>");
    if (!rgb) {
      // A face or size alone changes nothing here; keep the colour stack paired with </font>.
      colors_.push_back(colors_.empty() ? std::string() : colors_.back());
      return;
    }
    colors_.push_back(AssColor(*rgb));
    result_.assText += "{\\c" + colors_.back() + "}";
  }

  // "{\an8}" and the like within one line: the tags SubRip text is drawn with go to libass, the
  // others are left out. A block that holds no tag at all ("{\}") stays text.
  bool TakeOverrideBlock(std::string_view text, std::size_t& at) {
    if (at + 1 >= text.size() || text[at + 1] != '\\') return false;
    const std::size_t end = text.find_first_of("}\n", at);
    if (end == std::string_view::npos || text[end] != '}') return false;
    std::string_view inner = text.substr(at + 1, end - at - 1);
    std::vector<std::pair<std::string_view, std::string_view>> tags;
    while (!inner.empty()) {
      inner.remove_prefix(1);  // the backslash
      // Names are letters, some after a digit that picks one of the four colours ("1c").
      std::size_t nameEnd = inner.size() > 1 && IsDigit(inner[0]) && IsLetter(inner[1]) ? 1 : 0;
      const std::size_t lettersStart = nameEnd;
      while (nameEnd < inner.size() && IsLetter(inner[nameEnd])) ++nameEnd;
      if (nameEnd == lettersStart) return false;
      const std::size_t tagEnd = std::min(inner.find('\\'), inner.size());
      tags.emplace_back(inner.substr(0, nameEnd), inner.substr(nameEnd, tagEnd - nameEnd));
      inner.remove_prefix(tagEnd);
    }
    std::string known;
    for (const auto& [name, argument] : tags) {
      if (const std::optional<std::string> tag = KnownOverrideTag(name, argument)) {
        known += *tag;
      } else {
        Skip("override tag {\\" + std::string(name) + "}");
      }
    }
    if (!known.empty()) result_.assText += "{" + known + "}";
    at = end + 1;
    return true;
  }

  const bool strict_;
  const Place& firstLine_;
  int32_t lineOffset_ = 0;
  MarkupResult result_;
  std::vector<std::string> colors_;  // "" for a <font> without colour
};

}  // namespace

MarkupResult SubripMarkupToAss(std::string_view text, bool strict, const Place& firstLine) {
  return MarkupConverter(strict, firstLine).Convert(text);
}

}  // namespace xsub::track
