// What the fuzz targets share: a reader that takes parameters out of the input, exact-size copies
// so that AddressSanitizer flags the first byte read or written past what a host would own, and a
// check that stops the run in every build (assert is off in the release builds that replay the
// saved inputs).
#ifndef XSUB_FUZZ_FUZZ_SUPPORT_H_
#define XSUB_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XSUB_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define XSUB_FUZZ_ASAN 1
#endif

#ifdef XSUB_FUZZ_ASAN
// Declared here rather than through <sanitizer/allocator_interface.h>, which not every compiler
// ships; both runtimes define them.
extern "C" int __sanitizer_get_ownership(const volatile void* pointer);
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
extern "C" void __asan_poison_memory_region(const volatile void* address, std::size_t size);
extern "C" void __asan_unpoison_memory_region(const volatile void* address, std::size_t size);
#endif

#define XSUB_FUZZ_CHECK(condition, ...)                                                    \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                   \
      std::fputc('\n', stderr);                                                            \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

namespace xsub::fuzz {

// Takes little-endian integers from the front of the input, and reports what is left. An input
// that runs out gives zeros, so every input, even an empty one, is a valid case.
class InputReader {
 public:
  InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Take() {
    static_assert(std::is_integral_v<T>);
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      const uint8_t byte = size_ > 0 ? *data_ : 0;
      if (size_ > 0) ++data_, --size_;
      value =
          static_cast<std::make_unsigned_t<T>>(value | (std::make_unsigned_t<T>{byte} << (8 * i)));
    }
    return static_cast<T>(value);
  }

  // Parameters from the end of the input, so that the front stays the payload (coded bytes,
  // pixels) that the fuzzer's mutations and the seed files keep in one piece.
  template <typename T>
  T TakeFromBack() {
    static_assert(std::is_integral_v<T>);
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      const uint8_t byte = size_ > 0 ? data_[size_ - 1] : 0;
      if (size_ > 0) --size_;
      value =
          static_cast<std::make_unsigned_t<T>>(value | (std::make_unsigned_t<T>{byte} << (8 * i)));
    }
    return static_cast<T>(value);
  }

  void TakeBytes(uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = Take<uint8_t>();
  }

  const uint8_t* rest() const { return data_; }
  std::size_t restSize() const { return size_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
};

// A heap block of exactly size bytes: the byte behind it (or any byte of a block of 0) is an
// AddressSanitizer redzone.
class ExactBlock {
 public:
  explicit ExactBlock(std::size_t size) : bytes_(new uint8_t[size]), size_(size) {}
  ExactBlock(const uint8_t* from, std::size_t size) : ExactBlock(size) {
    if (size > 0) std::memcpy(bytes_.get(), from, size);
  }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  std::size_t size_;
};

// size bytes made from source, repeated as often as needed (zeros when source is empty): long
// bitmaps from short inputs, with the runs and patterns the fuzzer put into them.
inline ExactBlock Repeat(const uint8_t* source, std::size_t sourceSize, std::size_t size) {
  ExactBlock block(size);
  for (std::size_t i = 0; i < size; ++i)
    block.data()[i] = sourceSize > 0 ? source[i % sourceSize] : 0;
  return block;
}

// Whether a block that the library handed out is exactly size bytes long. Only the sanitizer's
// allocator knows; elsewhere reading its last byte is all that can be done.
inline bool HasExactSize(const void* block, std::size_t size) {
#ifdef XSUB_FUZZ_ASAN
  if (__sanitizer_get_ownership(block)) return __sanitizer_get_allocated_size(block) == size;
#endif
  (void)block;
  (void)size;
  return true;
}

}  // namespace xsub::fuzz

#endif  // XSUB_FUZZ_FUZZ_SUPPORT_H_
