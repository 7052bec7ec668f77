// Buffers bounded by inaccessible pages, so that the first byte read or written past them faults
// at once, in any build, not only under a sanitizer: a buffer that ends (or starts) exactly at
// such a page, and a window at the end of a large reserved span for positions near the top of
// the 32-bit range.
#ifndef XSUB_TESTS_SUPPORT_GUARD_PAGE_H_
#define XSUB_TESTS_SUPPORT_GUARD_PAGE_H_

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace xsub::test {

// The system's calls behind both buffers: address space reserved inaccessible, then parts of it
// made readable and writable or inaccessible again.
namespace pages {

// The unit in which the system grants access to memory.
inline std::size_t PageSize() {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

inline std::size_t RoundUp(std::size_t size) {
  const std::size_t page = PageSize();
  return (size + page - 1) / page * page;
}

// size bytes of inaccessible address space, not committed; null when there is no such room.
inline uint8_t* Reserve(std::size_t size) {
#ifdef _WIN32
  return static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
#else
  void* const mapping =
      mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return mapping == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapping);
#endif
}

inline bool MakeReadWrite(uint8_t* at, std::size_t size) {
#ifdef _WIN32
  return VirtualAlloc(at, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
#else
  return mprotect(at, size, PROT_READ | PROT_WRITE) == 0;
#endif
}

inline void Release(uint8_t* mapping, std::size_t size) {
#ifdef _WIN32
  (void)size;
  VirtualFree(mapping, 0, MEM_RELEASE);
#else
  munmap(mapping, size);
#endif
}

}  // namespace pages

inline std::size_t SystemPageSize() { return pages::PageSize(); }

class GuardedBuffer {
 public:
  enum class Guard { kAfter, kBefore };

  // size usable bytes; with Guard::kAfter the byte at data() + size is the first of a
  // inaccessible page, with Guard::kBefore the byte at data() - 1 is the last of one.
  explicit GuardedBuffer(std::size_t size, Guard guard = Guard::kAfter) : size_(size) {
    const std::size_t page = pages::PageSize();
    const std::size_t dataSpan = pages::RoundUp(size);
    mappingSize_ = dataSpan + 2 * page;
    mapping_ = pages::Reserve(mappingSize_);
    if (mapping_ == nullptr) std::abort();
    uint8_t* const first = mapping_ + page;
    if (dataSpan > 0 && !pages::MakeReadWrite(first, dataSpan)) std::abort();
    data_ = guard == Guard::kAfter ? first + dataSpan - size : first;
  }
  ~GuardedBuffer() { pages::Release(mapping_, mappingSize_); }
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

// A buffer of size bytes whose last windowSize bytes alone are accessible: the rest is reserved,
// inaccessible address space. Lets a test hand over positions near the top of the 32-bit range
// without committing gigabytes, and faults on any read outside the window, or past its end.
class FarWindow {
 public:
  FarWindow(std::size_t size, std::size_t windowSize) {
    const std::size_t dataSpan = pages::RoundUp(size);
    mappingSize_ = dataSpan + pages::PageSize();  // the last page stays inaccessible
    mapping_ = pages::Reserve(mappingSize_);
    if (mapping_ == nullptr) return;  // no such address space here: ok() is false
    data_ = mapping_ + dataSpan - size;
    uint8_t* const end = mapping_ + dataSpan;
    const std::size_t windowSpan = pages::RoundUp(windowSize);
    if (!pages::MakeReadWrite(end - windowSpan, windowSpan)) std::abort();
  }
  ~FarWindow() {
    if (mapping_ != nullptr) pages::Release(mapping_, mappingSize_);
  }
  FarWindow(const FarWindow&) = delete;
  FarWindow& operator=(const FarWindow&) = delete;

  bool ok() const { return mapping_ != nullptr; }
  uint8_t* data() { return data_; }

 private:
  uint8_t* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
};

}  // namespace xsub::test

#endif  // XSUB_TESTS_SUPPORT_GUARD_PAGE_H_
