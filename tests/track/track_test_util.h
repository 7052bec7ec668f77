// What the track tests share: a fresh directory per test, removed afterwards, and files in
// and out of it.
#ifndef XSUB_TESTS_TRACK_TRACK_TEST_UTIL_H_
#define XSUB_TESTS_TRACK_TRACK_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_directory.h"

namespace xsub::track::testing {

using ScratchDirectory = test::ScratchDirectory;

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
