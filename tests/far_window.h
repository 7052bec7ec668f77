// A buffer of size bytes whose last windowSize bytes alone are accessible: the rest is reserved,
// inaccessible address space. Lets a test hand over positions near the top of the 32-bit range
// without committing gigabytes, and faults on any read outside the window, or past its end.
#ifndef XSUB_TESTS_FAR_WINDOW_H_
#define XSUB_TESTS_FAR_WINDOW_H_

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace xsub::test {

class FarWindow {
 public:
  FarWindow(std::size_t size, std::size_t windowSize) {
    const std::size_t page = PageSize();
    const std::size_t dataSpan = (size + page - 1) / page * page;
    mappingSize_ = dataSpan + page;  // the last page stays inaccessible
    mapping_ = static_cast<uint8_t*>(Reserve(mappingSize_));
    if (mapping_ == nullptr) return;  // no such address space here: ok() is false
    data_ = mapping_ + dataSpan - size;
    uint8_t* const end = mapping_ + dataSpan;
    const std::size_t windowSpan = (windowSize + page - 1) / page * page;
    if (!MakeReadWrite(end - windowSpan, windowSpan)) std::abort();
  }
  ~FarWindow() {
    if (mapping_ != nullptr) Release(mapping_, mappingSize_);
  }
  FarWindow(const FarWindow&) = delete;
  FarWindow& operator=(const FarWindow&) = delete;

  bool ok() const { return mapping_ != nullptr; }
  uint8_t* data() { return data_; }

 private:
#ifdef _WIN32
  static std::size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
  }
  static void* Reserve(std::size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
  }
  static bool MakeReadWrite(void* at, std::size_t size) {
    return VirtualAlloc(at, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
  }
  static void Release(void* mapping, std::size_t) { VirtualFree(mapping, 0, MEM_RELEASE); }
#else
  static std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
  static void* Reserve(std::size_t size) {
    void* const mapping =
        mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
  }
  static bool MakeReadWrite(void* at, std::size_t size) {
    return mprotect(at, size, PROT_READ | PROT_WRITE) == 0;
  }
  static void Release(void* mapping, std::size_t size) { munmap(mapping, size); }
#endif

  uint8_t* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
};

}  // namespace xsub::test

#endif  // XSUB_TESTS_FAR_WINDOW_H_
