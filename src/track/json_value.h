// Just enough JSON to read back the manifests this library writes, and text that is not one
// refused with the line it went wrong on.
#ifndef XSUB_TRACK_JSON_VALUE_H_
#define XSUB_TRACK_JSON_VALUE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xsub::track {

struct JsonMember;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;     // kArray
  std::vector<JsonMember> members;  // kObject, in document order

  // The last member of that name.
  const JsonValue* Member(std::string_view name) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

struct JsonParseResult {
  std::optional<JsonValue> value;
  std::string error;  // "line 4: ..." when value is empty
};

JsonParseResult ParseJson(std::string_view text);

// A JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace xsub::track

#endif  // XSUB_TRACK_JSON_VALUE_H_
