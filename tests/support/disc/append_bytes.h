// What both disc writers use to put bytes at the end of what they write.
#ifndef XSUB_TESTS_SUPPORT_DISC_APPEND_BYTES_H_
#define XSUB_TESTS_SUPPORT_DISC_APPEND_BYTES_H_

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace xsub::testing {

// One byte at a time: GCC 12 misjudges the bounds of an initializer list inserted whole.
inline void AppendBytes(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  for (const uint8_t byte : bytes) out.push_back(byte);
}

}  // namespace xsub::testing

#endif  // XSUB_TESTS_SUPPORT_DISC_APPEND_BYTES_H_
