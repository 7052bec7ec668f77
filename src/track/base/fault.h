// Why a low decoder (a run-length code, a control sequence, a composition) stopped, and where:
// one sentence, and the byte of the decoder's own input it stopped at. A decoder knows its
// bytes, not the file or the item they come from: each reader turns a Fault into a Problem or a
// refusal in one place, naming those.
#ifndef XSUB_TRACK_BASE_FAULT_H_
#define XSUB_TRACK_BASE_FAULT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace xsub::track {

struct Fault {
  std::string message;
  uint64_t offset = 0;  // in the decoder's input
};

// What a decoder that may fail returns: nothing, or why it could not go on.
using MaybeFault = std::optional<Fault>;

}  // namespace xsub::track

#endif  // XSUB_TRACK_BASE_FAULT_H_
