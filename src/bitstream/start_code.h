// The search for the start-code prefix 00 00 01 of MPEG-family streams in a host's buffer.
#ifndef XSUB_SRC_BITSTREAM_START_CODE_H_
#define XSUB_SRC_BITSTREAM_START_CODE_H_

#include <cstdint>

namespace xsub::bitstream {

// The first position p in [from, last] whose bytes p, p + 1, p + 2 are 00 00 01, or -1 when
// there is none; from <= last. Reads only the bytes from .. last + 2.
int64_t FindPrefix(const uint8_t* data, int64_t from, int64_t last) noexcept;

// The ways FindPrefix is built, all compiled so that tests hold them against each other:
// memchr for each 01 (any target), and 64 positions a step where SSE2 exists.
int64_t FindPrefixPortable(const uint8_t* data, int64_t from, int64_t last) noexcept;
#if defined(__SSE2__) || defined(_M_X64)
#define XSUB_HAVE_SSE2 1
int64_t FindPrefixSse2(const uint8_t* data, int64_t from, int64_t last) noexcept;
#endif
// With GCC or Clang on x86 an AVX2 version is built too, and used where the CPU has AVX2.
#if defined(__GNUC__) && defined(__x86_64__)
#define XSUB_HAVE_AVX2 1
int64_t FindPrefixAvx2(const uint8_t* data, int64_t from, int64_t last) noexcept;
bool CpuHasAvx2() noexcept;
#endif

// Probes *pos, *pos + 1, ... up to last (signed, inclusive). On a find returns 1 with *pos on
// the prefix's first 00; otherwise returns 0 with *pos at last + 1, or unchanged when it was
// already beyond last (then nothing is read). Reads no byte beyond last + 3.
int32_t FindStartCode(const uint8_t* data, int32_t* pos, int32_t last) noexcept;

}  // namespace xsub::bitstream

#endif  // XSUB_SRC_BITSTREAM_START_CODE_H_
