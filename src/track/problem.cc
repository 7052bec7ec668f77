// Problems name their place the way compilers do, so editors and terminals can jump to it.
#include "xsub/track/problem.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace xsub::track {

std::string Problem::Text() const {
  std::string text = place.file.empty() ? std::string("input") : place.file;
  // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string here.
  if (place.line > 0) text.append(":").append(std::to_string(place.line));
  text.append(": ");
  if (!place.position.empty()) {
    text.append(place.position).append(": ");
  } else if (place.event > 0) {
    text.append("event ").append(std::to_string(place.event)).append(": ");
  }
  return text.append(message);
}

std::string ProblemKind(std::string_view message) {
  // Long enough to tell the kinds of this library's messages apart, short enough that the kinds
  // kept cost little whatever a message quotes.
  constexpr std::size_t kLongestKind = 160;
  std::string kind;
  bool quoted = false;
  for (std::size_t i = 0; i < message.size() && kind.size() < kLongestKind; ++i) {
    const char c = message[i];
    if (c == '"') {
      quoted = !quoted;
      if (quoted) kind += "\"\"";
    } else if (quoted) {
      continue;
    } else if (c >= '0' && c <= '9') {
      if (kind.empty() || kind.back() != '#') kind += '#';
    } else {
      kind += c;
    }
  }
  return kind;
}

TrackError::TrackError(Problem problem)
    : std::runtime_error(problem.Text()), problem_(std::move(problem)) {}

void Report::Fail(Problem problem) {
  if (!keepGoing) throw TrackError(std::move(problem));
  problems.push_back(std::move(problem));
}

void Report::Note(std::string note) { notes.push_back(std::move(note)); }

}  // namespace xsub::track
