/*
 * Parses subtitle text into events whose text is ready for an ASS script. ParseSubrip cuts the
 * input into numbered line views with SplitLines, walks them block by block, reads the times
 * through ParseTimingLine and ParseSubripTime, joins the remaining lines and hands them to
 * SubripMarkupToAss. That runs one MarkupConverter over the body, which appends to a result and
 * keeps a stack of open font colours. Failures lower down travel up as an empty optional or an
 * error string; ParseSubrip turns them into report.Fail calls and goes on with the next block if
 * that call returns.
 */
#include "track/subrip_parser.h"

#include <cstdio>
#include <utility>

namespace xsub::track {
namespace {

// 360,000,000, below the largest uint32_t (4,294,967,295), so a time under this limit can be
// narrowed to 32 bits without loss.
constexpr uint64_t kHundredHoursMs = 100ull * 3600 * 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Changes ASCII letters only and keeps one byte as one byte, so an offset found in a lowered copy
// also holds in the original; AttributeValue relies on that.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

// Reads digits at text[at...], at least minDigits and at most maxDigits.
std::optional<uint64_t> TakeNumber(std::string_view text, std::size_t& at, std::size_t minDigits,
                                   std::size_t maxDigits) {
  uint64_t value = 0;
  std::size_t count = 0;
  // Digits past maxDigits stay unread, so the caller has to check what follows. The position moves
  // on even when too few digits make the result empty.
  while (at < text.size() && IsDigit(text[at]) && count < maxDigits) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    ++at;
    ++count;
  }
  if (count < minDigits) return std::nullopt;
  return value;
}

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

// Names are tried before hex digits, and the '#' may be left out, so "Red", "#FF0000" and "ff0000"
// all give 0xFF0000.
std::optional<uint32_t> ParseColor(std::string_view value) {
  const std::string lower = ToLower(Trim(value));
  for (const NamedColor& named : kNamedColors) {
    if (lower == named.name) return named.rgb;
  }
  std::string_view hex = lower;
  if (hex.starts_with('#')) hex.remove_prefix(1);
  if (hex.size() != 6 && hex.size() != 3) return std::nullopt;
  uint32_t rgb = 0;
  for (const char c : hex) {
    const int digit = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    rgb = rgb * 16 + static_cast<uint32_t>(digit);
    // The short form doubles each digit: "#f80" grows through 0xFF and 0xFF88 to 0xFF8800.
    if (hex.size() == 3) rgb = rgb * 16 + static_cast<uint32_t>(digit);
  }
  return rgb;
}

// ASS writes colours blue first.
std::string AssColor(uint32_t rgb) {
  char text[16];
  // Orange, 0xFFA500, comes out as "&H00A5FF&": nine characters and the terminator.
  std::snprintf(text, sizeof text, "&H%02X%02X%02X&", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return text;
}

// The value of name="..." (or '...', or bare) inside a tag's attributes.
std::optional<std::string_view> AttributeValue(std::string_view attributes, std::string_view name) {
  // The search runs on a lowered copy, so name must be passed in lower case. The returned views
  // are cut from the original, which lets an error message show the value as it was written.
  const std::string lower = ToLower(attributes);
  std::size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    // Keeps a longer attribute name from matching by its tail: the "color" in "bgcolor=" follows a
    // 'g' and is passed over.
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
      // With no closing quote, the value is the rest of the attributes.
      if (end == std::string::npos) return attributes.substr(after + 1);
      return attributes.substr(after + 1, end - after - 1);
    }
    std::size_t end = after;
    while (end < lower.size() && lower[end] != ' ') ++end;
    return attributes.substr(after, end - after);
  }
  return std::nullopt;
}

// Good for one Convert call: the result is moved out at the end and the colour stack is not
// cleared.
class MarkupConverter {
 public:
  MarkupResult Convert(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && result_.error.empty()) {
      const char c = text[at];
      // Both Take methods move the position past what they consumed and return true, or leave it
      // alone and return false, in which case the character is written as text below. A bad tag
      // also returns true; the error it sets then ends the loop.
      if (c == '<' && TakeTag(text, at)) continue;
      if (c == '{' && TakeOverrideBlock(text, at)) continue;
      if (c == '\n') {
        result_.assText += "\\N";
      } else if (c == '\\') {
        // A word joiner after it keeps "\N", "\h" and the like from reading as line breaks or
        // spaces: SubRip text has no escapes.
        result_.assText += "\\\xE2\x81\xA0";
      } else if (c == '{' || c == '}') {
        // Reached by a '{' that opens no override block and by a '}' outside one. The backslash
        // makes libass show the brace instead of reading it as the edge of a block.
        result_.assText += '\\';
        result_.assText += c;
      } else {
        result_.assText += c;
      }
      ++at;
    }
    return std::move(result_);
  }

 private:
  // Reads a tag at text[at] ('<'). Returns false for a '<' that starts no tag (a lone "<" or
  // "a < b"), which stays text.
  bool TakeTag(std::string_view text, std::size_t& at) {
    std::size_t inside = at + 1;
    const bool closing = inside < text.size() && text[inside] == '/';
    if (closing) ++inside;
    if (inside >= text.size() || !IsLetter(text[inside])) return false;
    // The search stops at a line break as well, so a tag has to close on the line it opens on;
    // otherwise its '<' stays text.
    const std::size_t end = text.find_first_of(">\n", inside);
    if (end == std::string_view::npos || text[end] != '>') return false;
    std::size_t nameEnd = inside;
    while (nameEnd < end && IsLetter(text[nameEnd])) ++nameEnd;
    const std::string name = ToLower(text.substr(inside, nameEnd - inside));
    const std::string_view attributes = text.substr(nameEnd, end - nameEnd);
    at = end + 1;
    // An opening i tag gives "{\i1}" and a closing one "{\i0}". Whatever follows the name in these
    // four tags is ignored.
    if (name == "i" || name == "b" || name == "u" || name == "s") {
      result_.assText += "{\\" + name + (closing ? "0}" : "1}");
    } else if (name == "font") {
      TakeFont(closing, attributes);
    } else {
      result_.error = "unknown tag <" + std::string(closing ? "/" : "") + name + ">";
    }
    return true;
  }

  // ASS has no nesting, so closing a font must write the enclosing colour again. With a red font
  // around one that sets only a size, the stack holds "&H0000FF&" twice; the first close pops one
  // and writes "{\c&H0000FF&}", the second empties the stack and writes "{\c}", which returns to
  // the style's colour. A surplus close also writes "{\c}".
  void TakeFont(bool closing, std::string_view attributes) {
    if (closing) {
      if (!colors_.empty()) colors_.pop_back();
      result_.assText += colors_.empty() ? std::string("{\\c}") : "{\\c" + colors_.back() + "}";
      return;
    }
    const std::optional<std::string_view> value = AttributeValue(attributes, "color");
    if (!value) {
      // A face or size alone changes nothing here; keep the colour stack paired with </font>.
      colors_.push_back(colors_.empty() ? std::string() : colors_.back());
      return;
    }
    const std::optional<uint32_t> rgb = ParseColor(*value);
    if (!rgb) {
      // Nothing is pushed here, which leaves the stack unpaired, but the error stops the
      // conversion before a closing tag could be read.
      result_.error = "unknown colour \"" + std::string(*value) + "\" in <font>";
      return;
    }
    colors_.push_back(AssColor(*rgb));
    result_.assText += "{\\c" + colors_.back() + "}";
  }

  // "{\an8}" and other override blocks within one line go to libass as they are.
  bool TakeOverrideBlock(std::string_view text, std::size_t& at) {
    // Without a backslash right after the brace this is ordinary text: "{note}" is refused here
    // and ends up as "\{note\}".
    if (at + 1 >= text.size() || text[at + 1] != '\\') return false;
    const std::size_t end = text.find_first_of("}\n", at);
    if (end == std::string_view::npos || text[end] != '}') return false;
    result_.assText += text.substr(at, end + 1 - at);
    at = end + 1;
    return true;
  }

  MarkupResult result_;
  // The innermost open font is last. A font without colour inside a coloured one repeats the outer
  // colour, so the last entry is the colour in force.
  std::vector<std::string> colors_;  // "" for a <font> without colour
};

struct Line {
  std::string_view text;
  int32_t number;
};

// The lines are views into text, which must outlive them. Blank lines are kept, since they
// separate blocks and keep the numbers, counted from 1, in step with the input.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int32_t number = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Takes the '\r' of a "\r\n" ending off the line; a '\r' elsewhere does not split a line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back({line, number});
    ++number;
    // After a last line without '\n' this is one past the size, which ends the loop. A final '\n'
    // adds no empty line.
    at = end + 1;
  }
  return lines;
}

bool IsBlank(std::string_view line) { return Trim(line).empty(); }

bool IsIndexLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty()) return false;
  for (const char c : trimmed) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

struct Timing {
  uint64_t startMs = 0;
  uint64_t endMs = 0;
};

// "00:00:01,000 --> 00:00:02,500", maybe followed by the coordinates some writers add.
std::optional<Timing> ParseTimingLine(std::string_view line) {
  const std::size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return std::nullopt;
  std::string_view endPart = Trim(line.substr(arrow + 3));
  const std::size_t space = endPart.find_first_of(" \t");
  // In "00:00:02,500 X1:10 X2:20" only the part before the first space or tab is read as the end
  // time.
  if (space != std::string_view::npos) endPart = endPart.substr(0, space);
  const std::optional<uint64_t> start = ParseSubripTime(Trim(line.substr(0, arrow)));
  const std::optional<uint64_t> end = ParseSubripTime(endPart);
  if (!start || !end) return std::nullopt;
  return Timing{*start, *end};
}

std::string Clip(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  for (const char c : text.substr(0, kShown)) {
    // Where char is signed, the bytes of non-ASCII letters are negative and would count as control
    // characters without this cast.
    const auto byte = static_cast<uint8_t>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return text.size() > kShown ? shown + "..." : shown;
}

}  // namespace

// The whole text must be one time: hours of 1 to 9 digits, minutes and seconds of exactly two
// digits up to 59, and 1 to 3 fraction digits. Nine hour digits keep the total far below the
// 64-bit limit.
std::optional<uint64_t> ParseSubripTime(std::string_view text) {
  std::size_t at = 0;
  const std::optional<uint64_t> hours = TakeNumber(text, at, 1, 9);
  if (!hours || at >= text.size() || text[at++] != ':') return std::nullopt;
  const std::optional<uint64_t> minutes = TakeNumber(text, at, 2, 2);
  if (!minutes || *minutes > 59 || at >= text.size() || text[at++] != ':') return std::nullopt;
  const std::optional<uint64_t> seconds = TakeNumber(text, at, 2, 2);
  if (!seconds || *seconds > 59 || at >= text.size()) return std::nullopt;
  if (text[at] != ',' && text[at] != '.') return std::nullopt;
  ++at;
  const std::size_t fractionStart = at;
  std::optional<uint64_t> fraction = TakeNumber(text, at, 1, 3);
  // A fourth fraction digit or trailing text is left unread by TakeNumber and is refused here.
  if (!fraction || at != text.size()) return std::nullopt;
  // "1,5" is half a second, as a decimal fraction reads.
  for (std::size_t digits = at - fractionStart; digits < 3; ++digits) *fraction *= 10;
  // For "1:02:03,5" this is ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500.
  return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + *fraction;
}

// A new converter for each call, so a font left open in one event does not colour the next.
MarkupResult SubripMarkupToAss(std::string_view text) { return MarkupConverter().Convert(text); }

std::vector<SubripEvent> ParseSubrip(std::string_view text, const std::string& name,
                                     Report& report) {
  const std::vector<Line> lines = SplitLines(text);
  std::vector<SubripEvent> events;
  std::size_t at = 0;
  int32_t number = 0;
  while (true) {
    while (at < lines.size() && IsBlank(lines[at].text)) ++at;
    if (at >= lines.size()) break;
    // Counted before the block is checked, so a rejected block still uses up its number and later
    // events keep their place in the file.
    ++number;
    const std::size_t blockStart = at;
    // The index line is optional: some writers leave it out, and its value is never used.
    if (IsIndexLine(lines[at].text) && at + 1 < lines.size()) ++at;
    const Line timingLine = lines[at];
    // The first line of a block is not blank, so this moves forward by at least one line and the
    // outer loop cannot stall on a bad block.
    auto skipBlock = [&] {
      at = blockStart;
      while (at < lines.size() && !IsBlank(lines[at].text)) ++at;
    };
    const std::optional<Timing> timing = ParseTimingLine(timingLine.text);
    if (!timing) {
      report.Fail({{name, number, timingLine.number},
                   "expected a timing line \"00:00:01,000 --> 00:00:02,000\", found \"" +
                       Clip(timingLine.text) + "\""});
      skipBlock();
      continue;
    }
    ++at;
    std::string body;
    // A blank line ends the body, so text after a blank line within a caption is taken as a new
    // block. A digits-only line in the body stays text.
    while (at < lines.size() && !IsBlank(lines[at].text)) {
      if (!body.empty()) body += '\n';
      body += lines[at].text;
      ++at;
    }
    const Place place{name, number, timingLine.number};
    // Checked before the casts to 32 bits below. The body has been consumed by now, so continue
    // lands on the next block.
    if (timing->startMs >= kHundredHoursMs || timing->endMs >= kHundredHoursMs) {
      report.Fail({place, "a time of 100 hours or more; packets hold times up to 99:59:59.999"});
      continue;
    }
    // Equal times pass; such an event is kept with no duration.
    if (timing->endMs < timing->startMs) {
      report.Fail({place, "the end comes before the start"});
      continue;
    }
    MarkupResult markup = SubripMarkupToAss(body);
    if (!markup.error.empty()) {
      report.Fail({place, markup.error});
      continue;
    }
    events.push_back({number, timingLine.number, static_cast<uint32_t>(timing->startMs),
                      static_cast<uint32_t>(timing->endMs), std::move(markup.assText)});
  }
  return events;
}

}  // namespace xsub::track
