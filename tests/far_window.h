// A buffer of size bytes whose last windowSize bytes alone are accessible: the rest is reserved,
// inaccessible address space. Lets a test hand over positions near the top of the 32-bit range
// without committing gigabytes, and faults on any read outside the window, or past its end.
#ifndef XSUB_TESTS_FAR_WINDOW_H_
#define XSUB_TESTS_FAR_WINDOW_H_

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace xsub::test {

class FarWindow {
 public:
  FarWindow(std::size_t size, std::size_t windowSize) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t dataSpan = (size + page - 1) / page * page;
    mappingSize_ = dataSpan + page;  // the last page stays inaccessible
    void* const mapping =
        mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return;  // no such address space here: ok() is false
    mapping_ = static_cast<uint8_t*>(mapping);
    data_ = mapping_ + dataSpan - size;
    uint8_t* const end = mapping_ + dataSpan;
    const std::size_t windowSpan = (windowSize + page - 1) / page * page;
    if (mprotect(end - windowSpan, windowSpan, PROT_READ | PROT_WRITE) != 0) std::abort();
  }
  ~FarWindow() {
    if (mapping_ != nullptr) munmap(mapping_, mappingSize_);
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

#endif  // XSUB_TESTS_FAR_WINDOW_H_
