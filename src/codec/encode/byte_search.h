// The search behind long runs: how far a stretch of bytes keeps one value.
#ifndef XSUB_SRC_CODEC_ENCODE_BYTE_SEARCH_H_
#define XSUB_SRC_CODEC_ENCODE_BYTE_SEARCH_H_

#include <cstddef>
#include <cstdint>

namespace xsub::codec {

// The first index in [from, to) whose byte is not value, or to when there is none. Reads only
// bytes[from] to bytes[to - 1].
std::size_t FindOtherByte(const uint8_t* bytes, std::size_t from, std::size_t to,
                          uint8_t value) noexcept;

// The two ways FindOtherByte is built, both always compiled so that tests hold them against each
// other: a machine word at a time (any target), and 16 bytes at a time where SSE2 exists.
std::size_t FindOtherBytePortable(const uint8_t* bytes, std::size_t from, std::size_t to,
                                  uint8_t value) noexcept;
#if defined(__SSE2__) || defined(_M_X64)
#define XSUB_HAVE_SSE2 1
std::size_t FindOtherByteSse2(const uint8_t* bytes, std::size_t from, std::size_t to,
                              uint8_t value) noexcept;
#endif
// With GCC or Clang on x86-64 an AVX2 version is built too, and used where the CPU has AVX2.
#if defined(__GNUC__) && defined(__x86_64__)
#define XSUB_HAVE_AVX2 1
std::size_t FindOtherByteAvx2(const uint8_t* bytes, std::size_t from, std::size_t to,
                              uint8_t value) noexcept;
bool CpuHasAvx2() noexcept;
#endif

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_ENCODE_BYTE_SEARCH_H_
