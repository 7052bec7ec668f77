// A buffer that ends (or starts) exactly at an inaccessible page, so that the first byte read or
// written past it faults at once, in any build, not only under a sanitizer.
#ifndef XSUB_TESTS_GUARD_PAGE_H_
#define XSUB_TESTS_GUARD_PAGE_H_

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

// The unit in which the system grants access to memory.
inline std::size_t SystemPageSize() {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

class GuardedBuffer {
 public:
  enum class Guard { kAfter, kBefore };

  // size usable bytes; with Guard::kAfter the byte at data() + size is the first of a
  // inaccessible page, with Guard::kBefore the byte at data() - 1 is the last of one.
  explicit GuardedBuffer(std::size_t size, Guard guard = Guard::kAfter) : size_(size) {
    const std::size_t page = SystemPageSize();
    const std::size_t dataPages = (size + page - 1) / page;
    mappingSize_ = (dataPages + 2) * page;
    mapping_ = static_cast<uint8_t*>(MapReadWrite(mappingSize_));
    uint8_t* const first = mapping_ + page;
    uint8_t* const last = mapping_ + page * (dataPages + 1);
    if (!ProtectNone(mapping_, page) || !ProtectNone(last, page)) std::abort();
    data_ = guard == Guard::kAfter ? last - size : first;
  }
  ~GuardedBuffer() { Unmap(mapping_, mappingSize_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }
  void Fill(uint8_t value) { std::memset(data_, value, size_); }
  void CopyFrom(const void* bytes) { std::memcpy(data_, bytes, size_); }

 private:
#ifdef _WIN32
  static void* MapReadWrite(std::size_t size) {
    void* const mapping = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping == nullptr) std::abort();
    return mapping;
  }
  static bool ProtectNone(void* at, std::size_t size) {
    DWORD previous;
    return VirtualProtect(at, size, PAGE_NOACCESS, &previous) != 0;
  }
  static void Unmap(void* mapping, std::size_t) { VirtualFree(mapping, 0, MEM_RELEASE); }
#else
  static void* MapReadWrite(std::size_t size) {
    void* const mapping =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    return mapping;
  }
  static bool ProtectNone(void* at, std::size_t size) { return mprotect(at, size, PROT_NONE) == 0; }
  static void Unmap(void* mapping, std::size_t size) { munmap(mapping, size); }
#endif

  uint8_t* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
  std::size_t size_;
};

}  // namespace xsub::test

#endif  // XSUB_TESTS_GUARD_PAGE_H_
