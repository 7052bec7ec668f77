// What the track tests share: a fresh directory per test, removed afterwards, and files in
// and out of it.
#ifndef XSUB_TESTS_TRACK_TRACK_TEST_UTIL_H_
#define XSUB_TESTS_TRACK_TRACK_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace xsub::track::testing {

// The test name, process id and a running number together keep parallel test processes, and
// several objects within one test, apart.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    static std::atomic<int> counter{0};
    // Null outside a running test; the name then uses "test".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("xsub_track_") + (info ? info->name() : "test") + "_" +
                       std::to_string(getpid()) + "_" + std::to_string(counter++);
    // Parameterised tests have names such as "Reads/0"; the slash would make a nested directory,
    // whose parent the destructor would leave behind.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::path(::testing::TempDir()) / name;
    // Process ids are reused, so a killed run may have left this very path with files in it.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would name the same directory, and the first of the two destroyed would remove it under
  // the other.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes = ReadAll(file);
  return {bytes.begin(), bytes.end()};
}

inline void WriteAll(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

inline std::filesystem::path Fixture(std::string_view name) {
  return std::filesystem::path(XSUB_TRACK_FIXTURES) / name;
}

// Every entry's name in a directory, sorted.
inline std::vector<std::string> ListDirectory(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace xsub::track::testing

#endif  // XSUB_TESTS_TRACK_TRACK_TEST_UTIL_H_
