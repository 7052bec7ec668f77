// A folder of the fuzz process's own under /tmp, removed when the process ends, and what the
// targets that write files check with it: the listing of a folder (names, sizes, links), so that
// a run is seen to touch nothing but its own outputs.
#ifndef XSUB_FUZZ_WORK_DIRECTORY_H_
#define XSUB_FUZZ_WORK_DIRECTORY_H_

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include "fuzz_support.h"

namespace xsub::fuzz {

class WorkDirectory {
 public:
  explicit WorkDirectory(const std::string& prefix) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    XSUB_FUZZ_CHECK(mkdtemp(name.data()) != nullptr, "no work directory");
    root_ = name;
  }
  ~WorkDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Removes what a run made under the root (not the root itself).
  void Clear(const std::string& name) const {
    std::error_code ignored;
    std::filesystem::remove_all(root_ / name, ignored);
  }

 private:
  std::filesystem::path root_;
};

// Every file under root with its size, folders and links too (as 0), without following links.
inline std::map<std::string, uintmax_t> Listing(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, uintmax_t> listing;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::file_status status = entry->symlink_status(error);
    listing[fs::relative(entry->path(), root).string()] =
        fs::is_regular_file(status) ? entry->file_size(error) : 0;
  }
  return listing;
}

// Every regular file of a folder (not below it) with its bytes.
inline std::map<std::string, std::string> Contents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::ifstream file(entry->path(), std::ios::binary);
    contents[entry->path().filename().string()].assign(std::istreambuf_iterator<char>(file), {});
  }
  return contents;
}

inline void WriteFile(const std::filesystem::path& path, const uint8_t* data, std::size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace xsub::fuzz

#endif  // XSUB_FUZZ_WORK_DIRECTORY_H_
