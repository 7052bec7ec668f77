#include "track/script/event_fault.h"

#include <string>

#include "track/base/files.h"

namespace xsub::track {

Problem EventProblem(const Place& event, const Fault& fault, std::optional<uint64_t> textByte) {
  Problem problem{event, fault.message};
  if (textByte) {
    const std::string byte = "byte " + std::to_string(*textByte + fault.offset);
    problem.place.position =
        event.event > 0 ? "event " + std::to_string(event.event) + ", " + byte : byte;
  }
  return problem;
}

std::string TooManyEvents() {
  return "the script holds more than the " + std::to_string(kMaxScriptEvents) +
         " events a script may";
}

}  // namespace xsub::track
