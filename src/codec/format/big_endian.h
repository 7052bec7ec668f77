// Eight bytes as one big-endian number, the first byte on top: how the coded fields and the
// packed pixels are read and written a word at a time. The little-endian load serves the
// encoder, which walks a window's pixels from the low end.
#ifndef XSUB_SRC_CODEC_FORMAT_BIG_ENDIAN_H_
#define XSUB_SRC_CODEC_FORMAT_BIG_ENDIAN_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace xsub::codec {

// The fallback where the compiler has no byte-swap builtin; tests hold it to the builtin.
constexpr uint64_t ByteSwap64Portable(uint64_t value) {
  uint64_t swapped = 0;
  for (int byte = 0; byte < 8; ++byte) swapped = (swapped << 8) | ((value >> (8 * byte)) & 0xFF);
  return swapped;
}

constexpr uint64_t ByteSwap64(uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_bswap64(value);
#else
  return ByteSwap64Portable(value);
#endif
}

// Native order to big-endian and back: a swap on little-endian machines, nothing on others.
constexpr uint64_t BigEndian64(uint64_t value) {
  return std::endian::native == std::endian::little ? ByteSwap64(value) : value;
}

inline uint64_t LoadBigEndian64(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return BigEndian64(value);
}

inline uint64_t LoadLittleEndian64(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return std::endian::native == std::endian::little ? value : ByteSwap64(value);
}

inline void StoreBigEndian64(uint8_t* at, uint64_t value) {
  value = BigEndian64(value);
  std::memcpy(at, &value, sizeof value);
}

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_FORMAT_BIG_ENDIAN_H_
