#include "track/script/event_fault.h"

#include <string>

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

}  // namespace xsub::track
