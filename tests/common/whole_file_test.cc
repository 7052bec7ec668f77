// The whole-file reader both the tool and the track library take files in with: regular files
// only, never waited on, never read past the limit.
#include "common/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "support/scratch_directory.h"

namespace xsub::common {
namespace {

namespace fs = std::filesystem;

// A maker of a file of size bytes.
std::function<void(const fs::path&)> Sized(std::size_t size) {
  return [size](const fs::path& file) {
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
  };
}

class WholeFileTest : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch_;
  const fs::path& dir_ = scratch_.path();
};

TEST_F(WholeFileTest, TellsEachKindOfFileApart) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    uint64_t limit;
    ReadFault fault;
    std::size_t size;
  };
  const std::vector<Case> cases = {
      {"empty", Sized(0), 4, ReadFault::kNone, 0},
      {"under", Sized(3), 4, ReadFault::kNone, 3},
      {"at the limit", Sized(4), 4, ReadFault::kNone, 4},
      {"one past", Sized(5), 4, ReadFault::kTooLarge, 0},
      {"past a chunk", Sized(70000), 69999, ReadFault::kTooLarge, 0},
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }, 4, ReadFault::kDirectory,
       0},
      // Not waited on: opening it would block until a writer came, were it opened to wait.
      {"a FIFO", [](const fs::path& f) { mkfifo(f.c_str(), 0600); }, 4, ReadFault::kNotRegular, 0},
      {"a device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, 4,
       ReadFault::kNotRegular, 0},
  };
  for (const Case& c : cases) {
    const fs::path file = dir_ / "f";
    fs::remove_all(file);
    c.make(file);
    const Descriptor opened = OpenToRead(file.c_str());
    ASSERT_GE(opened.get(), 0) << c.name;
    const WholeFile read = ReadRegularFile(opened.get(), c.limit);
    EXPECT_EQ(read.fault, c.fault) << c.name;
    EXPECT_EQ(read.bytes, std::vector<uint8_t>(c.size, 'x')) << c.name;
    // A buffer grown while reading held twice the file at its peak.
    EXPECT_EQ(read.bytes.capacity(), c.size) << c.name;
  }
}

TEST_F(WholeFileTest, ReadsAStreamUpToTheLimitAndNoFurther) {
  for (const auto& [written, limit, fault] :
       std::vector<std::tuple<std::size_t, uint64_t, ReadFault>>{
           {5, 5, ReadFault::kNone}, {6, 5, ReadFault::kTooLarge}, {0, 0, ReadFault::kNone}}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Descriptor reader(ends[0]);
    const std::string bytes(written, 'y');
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(written));
    close(ends[1]);
    const WholeFile read = ReadStream(reader.get(), limit);
    EXPECT_EQ(read.fault, fault) << written << " of " << limit;
    EXPECT_EQ(read.bytes.size(), fault == ReadFault::kNone ? written : 0) << written;
  }
}

TEST_F(WholeFileTest, SaysWhyAReadFailed) {
  const WholeFile read = ReadRegularFile(-1, 4);
  EXPECT_EQ(read.fault, ReadFault::kStatus);
  EXPECT_EQ(read.error, EBADF);
}

}  // namespace
}  // namespace xsub::common
