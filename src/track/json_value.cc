/*
 * Reads a JSON document in one pass over the text and writes strings back as quoted literals.
 * ParseValue looks at the next character to choose the kind, and calls itself through ParseArray
 * and ParseObject for what they hold. The methods share one read position, and all but the helpers
 * report success as a bool, so that a fault ends the whole descent and becomes an error text with
 * its line.
 */
#include "track/json_value.h"

#include <cstdio>
#include <cstdlib>

namespace xsub::track {
namespace {

// Deep nesting serves no manifest and would recurse without bound.
constexpr int kMaxDepth = 32;

// Works on a view, so the text must outlive the parser. The read position never passes the end of
// the text, which the substr call and the subtraction of sizes rely on.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Only blanks may follow the one value, so "1 2" is refused. The result's value is set on full
  // success alone; a half-built one is dropped.
  JsonParseResult Parse() {
    JsonParseResult result;
    JsonValue value;
    SkipSpace();
    if (ParseValue(value, 0)) {
      SkipSpace();
      if (at_ == text_.size()) {
        result.value = std::move(value);
        return result;
      }
      Error("text after the end of the document");
    }
    result.error = "line " + std::to_string(LineAt(errorAt_)) + ": " + error_;
    return result;
  }

 private:
  // Keeps the first fault and its position; later ones don't overwrite it. Returning false lets
  // callers write "return Error(...)".
  bool Error(const char* what) {
    if (error_.empty()) {
      error_ = what;
      errorAt_ = at_;
    }
    return false;
  }

  int LineAt(std::size_t offset) const {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text_.size(); ++i) line += text_[i] == '\n';
    return line;
  }

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Tests only the word's own length, so "trueish" passes here and fails on what follows it.
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return Error("unknown word");
    at_ += word.size();
    return true;
  }

  // Expects blanks already skipped and a freshly made value. The outermost value has depth 0, so
  // 33 arrays may lie one within another and the 34th is refused.
  bool ParseValue(JsonValue& value, int depth) {
    if (depth > kMaxDepth) return Error("nested too deep");
    if (at_ >= text_.size()) return Error("the text ends where a value should be");
    switch (text_[at_]) {
      case '{':
        return ParseObject(value, depth);
      case '[':
        return ParseArray(value, depth);
      case '"':
        value.kind = JsonValue::Kind::kString;
        return ParseString(value.text);
      case 't':
        value.kind = JsonValue::Kind::kBool;
        value.boolean = true;
        return Literal("true");
      case 'f':
        // The boolean is already false in a fresh value, as the kind is already kNull for "null"
        // below.
        value.kind = JsonValue::Kind::kBool;
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return ParseNumber(value);
    }
  }

  // Gathers every character a number could hold, then leaves the judgement to strtod: "1-2" is
  // gathered whole, but strtod stops at the minus, so it is refused.
  bool ParseNumber(JsonValue& value) {
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
    if (start == at_) return Error("not a value");
    // A copy, since strtod needs a terminating zero and a view into the text has none.
    const std::string number(text_.substr(start, at_ - start));
    char* end = nullptr;
    value.kind = JsonValue::Kind::kNumber;
    value.number = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size()) {
      at_ = start;
      return Error("not a number");
    }
    return true;
  }

  // Bits go out six at a time behind the lead byte: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82
  // AC.
  static void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
      out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
      out += static_cast<char>(0xC0 | (codePoint >> 6));
      out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (codePoint >> 12));
      out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
  }

  // Must be called with the position on the opening quote. Serves both values and member names,
  // and appends to out, which callers pass empty.
  bool ParseString(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size() && text_[at_] != '"') {
      const char c = text_[at_++];
      // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 text, would
      // otherwise be negative and be taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Error("a control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character leaves the loop, to be told as a string that does not
      // end.
      if (at_ >= text_.size()) break;
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (text_.size() - at_ < 4) return Error("a cut-off \\u escape");
          uint32_t codePoint = 0;
          for (int i = 0; i < 4; ++i) {
            const char digit = text_[at_++];
            const int value = digit >= '0' && digit <= '9'   ? digit - '0'
                              : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                              : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                             : -1;
            if (value < 0) return Error("a bad \\u escape");
            codePoint = codePoint * 16 + static_cast<uint32_t>(value);
          }
          AppendUtf8(out, codePoint);
          break;
        }
        default:
          return Error("an unknown escape in a string");
      }
    }
    if (at_ >= text_.size()) return Error("a string that does not end");
    ++at_;  // the closing quote
    return true;
  }

  bool ParseArray(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kArray;
    ++at_;
    SkipSpace();
    // The empty array is settled here, because after a comma the loop demands a value: "[]" is
    // read, "[1,]" is refused.
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      SkipSpace();
      // The item is parsed in its final place. The reference stays good, since nested values grow
      // their own vectors and not this one.
      value.items.emplace_back();
      if (!ParseValue(value.items.back(), depth + 1)) return false;
      SkipSpace();
      if (at_ >= text_.size()) return Error("an array that does not end");
      if (text_[at_] == ']') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return Error("expected ',' or ']'");
      ++at_;
    }
  }

  bool ParseObject(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kObject;
    ++at_;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    while (true) {
      SkipSpace();
      if (at_ >= text_.size() || text_[at_] != '"') return Error("expected a member name");
      std::string name;
      if (!ParseString(name)) return false;
      SkipSpace();
      if (at_ >= text_.size() || text_[at_] != ':') return Error("expected ':'");
      ++at_;
      SkipSpace();
      // A repeated name is stored again rather than replaced; Member settles which one counts.
      value.members.push_back({std::move(name), JsonValue{}});
      if (!ParseValue(value.members.back().value, depth + 1)) return false;
      SkipSpace();
      if (at_ >= text_.size()) return Error("an object that does not end");
      if (text_[at_] == '}') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return Error("expected ',' or '}'");
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
  std::size_t errorAt_ = 0;
};

}  // namespace

// Gives null when the name is missing, and also for a value that is no object, whose member list
// is empty. The pointer leads into this value and lasts only while its members stay unchanged.
const JsonValue* JsonValue::Member(std::string_view name) const {
  // Of a name given twice, the last counts, as most readers of JSON take it.
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    if (member->name == name) return &member->value;
  }
  return nullptr;
}

JsonParseResult ParseJson(std::string_view text) { return Parser(text).Parse(); }

std::string JsonQuote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      // Six characters and the terminating zero fit.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace xsub::track
