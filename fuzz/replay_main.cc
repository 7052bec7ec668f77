// Runs a fuzz target on saved inputs, for builds without libFuzzer (any compiler, any preset):
// each argument is a file or a directory of files. ctest replays the seed corpus and every
// regression input this way on every build. A failed check aborts, which fails the test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

// The input goes to the target in a block of exactly its size, as libFuzzer hands it over.
void Replay(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  const std::vector<char> contents((std::istreambuf_iterator<char>(stream)),
                                   std::istreambuf_iterator<char>());
  const std::unique_ptr<uint8_t[]> input(new uint8_t[contents.size()]);
  std::copy(contents.begin(), contents.end(), input.get());
  std::fprintf(stderr, "replaying %s (%zu bytes)\n", file.string().c_str(), contents.size());
  LLVMFuzzerTestOneInput(input.get(), contents.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int arg = 1; arg < argc; ++arg) {
    const std::filesystem::path path(argv[arg]);
    if (!std::filesystem::exists(path)) {
      std::fprintf(stderr, "%s does not exist\n", argv[arg]);
      return 2;
    }
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
          files.push_back(entry.path());
        }
      }
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(path);
    }
    for (const auto& file : files) Replay(file);
    replayed += files.size();
  }
  std::printf("%zu inputs replayed, all checks passed\n", replayed);
  return 0;
}
