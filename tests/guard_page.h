// A buffer that ends (or starts) exactly at an inaccessible page, so that the first byte read or
// written past it faults at once, in any build, not only under a sanitizer.
#ifndef XSUB_TESTS_GUARD_PAGE_H_
#define XSUB_TESTS_GUARD_PAGE_H_

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace xsub::test {

class GuardedBuffer {
 public:
  enum class Guard { kAfter, kBefore };

  // size usable bytes; with Guard::kAfter the byte at data() + size is the first of a
  // PROT_NONE page, with Guard::kBefore the byte at data() - 1 is the last of one.
  explicit GuardedBuffer(std::size_t size, Guard guard = Guard::kAfter) : size_(size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t dataPages = (size + page - 1) / page;
    mappingSize_ = (dataPages + 2) * page;
    void* const mapping =
        mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    mapping_ = static_cast<uint8_t*>(mapping);
    uint8_t* const first = mapping_ + page;
    uint8_t* const last = mapping_ + page * (dataPages + 1);
    if (mprotect(mapping_, page, PROT_NONE) != 0 || mprotect(last, page, PROT_NONE) != 0) {
      std::abort();
    }
    data_ = guard == Guard::kAfter ? last - size : first;
  }
  ~GuardedBuffer() { munmap(mapping_, mappingSize_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }
  void Fill(uint8_t value) { std::memset(data_, value, size_); }
  void CopyFrom(const void* bytes) { std::memcpy(data_, bytes, size_); }

 private:
  uint8_t* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
  std::size_t size_;
};

}  // namespace xsub::test

#endif  // XSUB_TESTS_GUARD_PAGE_H_
