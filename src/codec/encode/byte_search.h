// The search behind long runs: how far a stretch of bytes keeps one value.
#ifndef XSUB_SRC_CODEC_ENCODE_BYTE_SEARCH_H_
#define XSUB_SRC_CODEC_ENCODE_BYTE_SEARCH_H_

#include <cstddef>
#include <cstdint>

#include "cpu/cpu_features.h"

namespace xsub::codec {

// The first index in [from, to) whose byte is not value, or to when there is none. Reads only
// bytes[from] to bytes[to - 1].
std::size_t FindOtherByte(const uint8_t* bytes, std::size_t from, std::size_t to,
                          uint8_t value) noexcept;

// The builds of FindOtherByte: a machine word at a time (any target), and 16 and 32 bytes at a
// time where the compiler builds them.
std::size_t FindOtherBytePortable(const uint8_t* bytes, std::size_t from, std::size_t to,
                                  uint8_t value) noexcept;
#if defined(XSUB_HAVE_SSE2)
std::size_t FindOtherByteSse2(const uint8_t* bytes, std::size_t from, std::size_t to,
                              uint8_t value) noexcept;
#endif
#if defined(XSUB_HAVE_AVX2)
std::size_t FindOtherByteAvx2(const uint8_t* bytes, std::size_t from, std::size_t to,
                              uint8_t value) noexcept;
#endif

using OtherByteSearch = std::size_t (*)(const uint8_t*, std::size_t, std::size_t, uint8_t) noexcept;
// Plainest first; FindOtherByte takes the last one the CPU runs.
inline constexpr cpu::Build<OtherByteSearch> kFindOtherByteBuilds[] = {
    {"portable", FindOtherBytePortable, cpu::Always},
#if defined(XSUB_HAVE_SSE2)
    {"sse2", FindOtherByteSse2, cpu::Always},
#endif
#if defined(XSUB_HAVE_AVX2)
    {"avx2", FindOtherByteAvx2, cpu::HasAvx2},
#endif
};

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_ENCODE_BYTE_SEARCH_H_
