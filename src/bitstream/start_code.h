// The search for the start-code prefix 00 00 01 of MPEG-family streams in a host's buffer. The
// exported ScanFrame (start_code.cc) calls FindStartCode, which searches with the fastest build
// of FindPrefix that the CPU runs.
#ifndef XSUB_SRC_BITSTREAM_START_CODE_H_
#define XSUB_SRC_BITSTREAM_START_CODE_H_

#include <cstdint>

#include "cpu/cpu_features.h"

namespace xsub::bitstream {

// The first position p in [from, last] whose bytes p, p + 1, p + 2 are 00 00 01, or -1 when
// there is none; from <= last. Reads only the bytes from .. last + 2.
int64_t FindPrefix(const uint8_t* data, int64_t from, int64_t last) noexcept;

// The builds of FindPrefix: memchr for each 01 (any target), and 64 positions a step with 16-
// or 32-byte vectors where the compiler builds them.
int64_t FindPrefixPortable(const uint8_t* data, int64_t from, int64_t last) noexcept;
#if defined(XSUB_HAVE_SSE2)
int64_t FindPrefixSse2(const uint8_t* data, int64_t from, int64_t last) noexcept;
#endif
#if defined(XSUB_HAVE_AVX2)
int64_t FindPrefixAvx2(const uint8_t* data, int64_t from, int64_t last) noexcept;
#endif

using PrefixSearch = int64_t (*)(const uint8_t*, int64_t, int64_t) noexcept;
// Plainest first; FindPrefix takes the last one the CPU runs.
inline constexpr cpu::Build<PrefixSearch> kFindPrefixBuilds[] = {
    {"portable", FindPrefixPortable, cpu::Always},
#if defined(XSUB_HAVE_SSE2)
    {"sse2", FindPrefixSse2, cpu::Always},
#endif
#if defined(XSUB_HAVE_AVX2)
    {"avx2", FindPrefixAvx2, cpu::HasAvx2},
#endif
};

// Probes *pos, *pos + 1, ... up to last (signed, inclusive). On a find returns 1 with *pos on
// the prefix's first 00; otherwise returns 0 with *pos at last + 1, or unchanged when it was
// already beyond last (then nothing is read). Reads no byte beyond last + 3.
int32_t FindStartCode(const uint8_t* data, int32_t* pos, int32_t last) noexcept;

}  // namespace xsub::bitstream

#endif  // XSUB_SRC_BITSTREAM_START_CODE_H_
