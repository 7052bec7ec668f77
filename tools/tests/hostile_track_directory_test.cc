// Track directories made by someone else, and outputs where something is already in the way,
// through xsub info and export as a user runs them: a fault is refused in one line and leaves
// nothing written, info lists every fault at once, and an output directory that was there is
// kept as it was.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tool_process.h"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Outcome;
using test::ReadBytes;
using test::ReadText;
using test::WriteBytes;
using test::WriteText;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const char kTwoEvents[] =
    "1\n00:00:01,000 --> 00:00:02,000\nFirst line\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\nSecond line\n";

class HostileTrackDirectory : public ::testing::Test {
 public:
  fs::path Path(const std::string& name) const { return dir_ / name; }
  std::string manifest_;

 protected:
  void SetUp() override {
    WriteText(Path("film.srt"), kTwoEvents);
    ASSERT_EQ(Xsub({"convert", "film.srt", "-o", "track", "--frame", "720x576", "-q"}).status, 0);
    manifest_ = ReadText(Path("track/track.json"));
  }

  Outcome Xsub(const std::vector<std::string>& arguments, const test::ProcessSetup& setup = {}) {
    return test::RunTool(XSUB_TOOL_PATH, dir_.path(), arguments, setup);
  }

  // export refuses the track in one line that starts with start, and writes nothing.
  void ExpectExportRefused(const std::string& start, const std::string& name) {
    test::ExpectRefusedInOneLine(Xsub({"export", "track", "-o", "bdn"}), start, dir_,
                                 {"film.srt", "track", "outside"}, name);
  }

  test::ScratchDirectory dir_;
};

// A change made to a fresh track directory, and the start of the one line export then says.
struct Fault {
  const char* name;
  std::function<void(HostileTrackDirectory&)> make;
  std::string exportLine;
  std::string infoProblem;  // listed by info; empty when info refuses the track in one line
};

TEST_F(HostileTrackDirectory, RefusesEachFaultInOneLineAndWritesNothing) {
  fs::create_directory(Path("outside"));
  WriteBytes(Path("outside/secret.xsub"), ReadBytes(Path("track/00002.xsub")));
  const Bytes first = ReadBytes(Path("track/00001.xsub"));
  const Fault faults[] = {
      {"a packet that links to a file outside",
       [](HostileTrackDirectory& t) {
         fs::remove(t.Path("track/00002.xsub"));
         fs::create_symlink("../outside/secret.xsub", t.Path("track/00002.xsub"));
       },
       "xsub: track/track.json: packet 2 (00002.xsub): \"00002.xsub\" is a symbolic link; it is "
       "not read\n",
       "  00002.xsub: \"00002.xsub\" is a symbolic link; it is not read\n"},
      {"a packet that links to a folder",
       [](HostileTrackDirectory& t) {
         fs::remove(t.Path("track/00002.xsub"));
         fs::create_directory_symlink(t.Path("outside"), t.Path("track/00002.xsub"));
       },
       "xsub: track/track.json: packet 2 (00002.xsub): \"00002.xsub\" is a symbolic link",
       "  00002.xsub: \"00002.xsub\" is a symbolic link; it is not read\n"},
      {"a packet that is a FIFO",
       [](HostileTrackDirectory& t) {
         fs::remove(t.Path("track/00002.xsub"));
         ASSERT_EQ(mkfifo(t.Path("track/00002.xsub").c_str(), 0600), 0);
       },
       "xsub: track/track.json: packet 2 (00002.xsub): 00002.xsub is not a regular file\n",
       "  00002.xsub: 00002.xsub is not a regular file\n"},
      {"a manifest that links elsewhere",
       [](HostileTrackDirectory& t) {
         WriteText(t.Path("outside/track.json"), t.manifest_);
         fs::remove(t.Path("track/track.json"));
         fs::create_symlink("../outside/track.json", t.Path("track/track.json"));
       },
       "xsub: track/track.json: \"track.json\" is a symbolic link; it is not read\n", ""},
      {"a manifest that links to /dev/zero",
       [](HostileTrackDirectory& t) {
         fs::remove(t.Path("track/track.json"));
         fs::create_symlink("/dev/zero", t.Path("track/track.json"));
       },
       "xsub: track/track.json: \"track.json\" is a symbolic link; it is not read\n", ""},
      {"a manifest that is a FIFO",
       [](HostileTrackDirectory& t) {
         fs::remove(t.Path("track/track.json"));
         ASSERT_EQ(mkfifo(t.Path("track/track.json").c_str(), 0600), 0);
       },
       "xsub: track/track.json: track.json is not a regular file\n", ""},
      {"a packet name that climbs out",
       [](HostileTrackDirectory& t) {
         WriteText(t.Path("track/track.json"),
                   Replaced(t.manifest_, "\"00002.xsub\"", "\"../outside/secret.xsub\""));
       },
       "xsub: track/track.json: packet 2: \"../outside/secret.xsub\" is not a file name in the "
       "directory\n",
       ""},
      {"a NUL in a packet name",
       [](HostileTrackDirectory& t) {
         WriteText(t.Path("track/track.json"),
                   Replaced(t.manifest_, "\"00001.xsub\"", "\"00001.xsub\\u0000zz\""));
       },
       "xsub: track/track.json: packet 1: \"00001.xsub\\u0000zz\" holds a control character\n", ""},
      {"times that disagree with the packet's",
       [](HostileTrackDirectory& t) {
         WriteText(t.Path("track/track.json"),
                   Replaced(t.manifest_, "\"startMs\": 3000", "\"startMs\": 500"));
       },
       "xsub: track/track.json: packet 2 (00002.xsub): shown from 00:00:00.500, before "
       "00001.xsub goes at 00:00:02.000\n",
       "  00002.xsub: the packet is shown 00:00:03.000 to 00:00:04.000, the manifest says "
       "00:00:00.500 to 00:00:04.000\n"},
      {"a packet named twice",
       [](HostileTrackDirectory& t) {
         WriteText(t.Path("track/track.json"),
                   Replaced(t.manifest_, "\"00002.xsub\"", "\"00001.xsub\""));
       },
       "xsub: track/track.json: packet 2 (00001.xsub): listed already as packet 1\n",
       "  00001.xsub: listed already as packet 1\n"},
      {"a packet that claims 65535 x 65534 pixels",
       [first](HostileTrackDirectory& t) {
         Bytes huge = first;
         huge[27] = huge[28] = 0xFF;  // width
         huge[29] = 0xFE;             // height
         huge[30] = 0xFF;
         WriteBytes(t.Path("track/00001.xsub"), huge);
       },
       "xsub: track/track.json: packet 1 (00001.xsub): ",
       "  00001.xsub: the packet's picture is 65535 x 65534 at "},
  };
  for (const Fault& fault : faults) {
    fs::remove_all(Path("track"));
    ASSERT_EQ(Xsub({"convert", "film.srt", "-o", "track", "--frame", "720x576", "-q"}).status, 0);
    fault.make(*this);
    ExpectExportRefused(fault.exportLine, fault.name);
    const Outcome info = Xsub({"info", "track"});
    if (fault.infoProblem.empty()) {
      test::ExpectRefusedInOneLine(info, fault.exportLine, dir_, {"film.srt", "track", "outside"},
                                   fault.name);
    } else {
      EXPECT_EQ(info.status, 1) << fault.name;
      EXPECT_NE(info.out.find(fault.infoProblem), std::string::npos) << fault.name << info.out;
      EXPECT_EQ(info.err.rfind("xsub: track: ", 0), 0u) << fault.name << ": " << info.err;
    }
  }
}

TEST_F(HostileTrackDirectory, InfoListsEveryProblemAndFailsOnce) {
  const Bytes second = ReadBytes(Path("track/00002.xsub"));
  fs::remove(Path("track/00001.xsub"));
  WriteBytes(Path("track/00002.xsub"), Bytes(second.begin(), second.end() - 1));
  WriteText(Path("track/notes.txt"), "mine");
  const Outcome run = Xsub({"info", "track"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.out.find("\nproblems\n  00001.xsub: missing\n  00002.xsub: holds " +
                   std::to_string(second.size() - 1) + " bytes, the manifest says " +
                   std::to_string(second.size()) + "\n  notes.txt: not listed in track.json\n"),
      std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "xsub: track: 3 problems found, listed above\n");
}

TEST_F(HostileTrackDirectory, ReadsAManifestOfFortyMegabytesOfZerosInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address space limit";
#endif
#endif
  for (const char* opening : {"{\"packets\": [], \"x\": [", "["}) {
    std::string zeros = opening;
    zeros.reserve(40u << 20);
    while (zeros.size() < (40u << 20)) zeros += "0,";
    zeros += "0]";
    if (zeros[0] == '{') zeros += "}";
    WriteText(Path("track/track.json"), zeros);
    // 600 MB of address space for the whole tool; the tree of these values took gigabytes.
    const Outcome run = test::RunTool(
        "/bin/sh", dir_.path(),
        {"-c", std::string("ulimit -v 600000; exec ") + XSUB_TOOL_PATH + " info track"});
    EXPECT_EQ(run.status, 1) << opening;
    EXPECT_EQ(run.err.rfind("xsub: track/track.json: not a track manifest: ", 0), 0u)
        << opening << ": " << run.err;
  }
}

TEST_F(HostileTrackDirectory, AnOutputThatCannotBeWrittenFailsAtOnceNamingIt) {
  const struct {
    std::vector<std::string> output;
    int status;
    std::string line;  // the start of the one line on stderr
  } cases[] = {
      {{"-o", ""}, 2, "xsub: -o '': names no directory to write"},
      {{"-o", "."},
       1,
       "xsub: .: names an existing folder itself; give the name of a new directory"},
      {{"-o", "no/such/out"}, 1, "xsub: no/such/out: cannot create: there is no folder no/such"},
      {{"-o", "film.srt"}, 1, "xsub: film.srt: exists and is not a directory"},
  };
  for (const auto& c : cases) {
    // The input does not exist: the output is judged before it is read.
    std::vector<std::string> convert = {"convert", "missing.srt", "--frame", "720x576"};
    convert.insert(convert.end(), c.output.begin(), c.output.end());
    test::ExpectRefusedInOneLine(Xsub(convert), c.line, dir_, {"film.srt", "track"},
                                 "convert " + c.output[1], c.status);
    std::vector<std::string> exported = {"export", "track"};
    exported.insert(exported.end(), c.output.begin(), c.output.end());
    test::ExpectRefusedInOneLine(Xsub(exported), c.line, dir_, {"film.srt", "track"},
                                 "export " + c.output[1], c.status);
  }
}

TEST_F(HostileTrackDirectory, AFullDiskIsToldWithItsReasonUnderTheUsersName) {
  test::ProcessSetup full;
  full.fileSizeLimit = 100;
  const Outcome run = Xsub({"export", "track", "-o", "bdn"}, full);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("xsub: bdn/", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(": cannot write: File too large\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("partial"), std::string::npos) << run.err;
  EXPECT_EQ(dir_.NamesBesides({"film.srt", "track"}), std::vector<std::string>());
}

TEST_F(HostileTrackDirectory, AnEmptyOutputDirectoryKeepsItsModeGroupAndLink) {
  fs::create_directory(Path("kept"));
  ASSERT_EQ(chmod(Path("kept").c_str(), 02770), 0);
  // Another group where this user has one to give; the group is then checked as well.
  const std::vector<gid_t> groups = [] {
    std::vector<gid_t> all(static_cast<std::size_t>(getgroups(0, nullptr)));
    all.resize(static_cast<std::size_t>(getgroups(static_cast<int>(all.size()), all.data())));
    return all;
  }();
  gid_t group = getegid();
  for (const gid_t other : groups) group = other != getegid() ? other : group;
  if (group == getegid() && geteuid() == 0) group = 1;  // root may give any
  ASSERT_EQ(chown(Path("kept").c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(chmod(Path("kept").c_str(), 02770), 0);
  fs::create_directory(Path("real"));
  fs::create_directory_symlink("real", Path("link"));
  for (const char* output : {"kept", "link"}) {
    const Outcome run = Xsub({"export", "track", "-o", output});
    EXPECT_EQ(run.status, 0) << output << ": " << run.err;
  }
  struct stat kept {};
  ASSERT_EQ(stat(Path("kept").c_str(), &kept), 0);
  EXPECT_EQ(kept.st_mode & 07777, 02770u);
  EXPECT_EQ(kept.st_gid, group);
  struct stat packet {};
  ASSERT_EQ(stat(Path("kept/track.xml").c_str(), &packet), 0);
  EXPECT_EQ(packet.st_gid, group) << "a file in a setgid directory takes its group";
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(fs::read_symlink(Path("link")), fs::path("real"));
  EXPECT_TRUE(fs::exists(Path("real/track.xml")));
  EXPECT_EQ(dir_.NamesBesides({"film.srt", "track", "kept", "real", "link"}),
            std::vector<std::string>());
  // Only what was written is inside: no temporary directory is left in them.
  for (const char* folder : {"kept", "real"}) {
    for (const auto& entry : fs::directory_iterator(Path(folder))) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
  }
}

TEST_F(HostileTrackDirectory, ExportsIntoAnEmptyDirectoryThatAKilledRunLeftItsStagingIn) {
  fs::create_directory(Path("bdn"));
  fs::create_directory(Path("bdn/.bdn.partial-99999999-00000000000000ab"));
  const Outcome run = Xsub({"export", "track", "-o", "bdn"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(Path("bdn/.bdn.partial-99999999-00000000000000ab")));
  EXPECT_TRUE(fs::exists(Path("bdn/track.xml")));
}

TEST_F(HostileTrackDirectory, RefusesADeviceAsTheManifestOrAPacket) {
  for (const char* file : {"track.json", "00001.xsub"}) {
    const Bytes kept = ReadBytes(Path("track") / file);
    fs::remove(Path("track") / file);
    if (mknod((Path("track") / file).c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
      GTEST_SKIP() << "no device node can be made here";
    }
    const Outcome run = Xsub({"export", "track", "-o", "bdn"});
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_NE(run.err.find(std::string(file) + " is not a regular file\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(dir_.NamesBesides({"film.srt", "track"}), std::vector<std::string>());
    fs::remove(Path("track") / file);
    WriteBytes(Path("track") / file, kept);
  }
}

TEST_F(HostileTrackDirectory, RemovesTheStagingOfDeadRunsAndNoOtherRunsOwn) {
  // A process id that no process has (beyond the largest the kernel gives), and this test's
  // own, which is alive.
  const std::string dead = ".bdn.partial-99999999-00000000000000ab";
  const std::string alive = ".bdn.partial-" + std::to_string(getpid()) + "-00000000000000cd";
  fs::create_directory(Path(dead));
  WriteText(Path(dead) / "track_0001.png", "half");
  fs::create_directory(Path(alive));
  const Outcome run = Xsub({"export", "track", "-o", "bdn"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(Path(dead)));
  EXPECT_TRUE(fs::exists(Path(alive)));
  EXPECT_EQ(dir_.NamesBesides({"film.srt", "track", "bdn", alive}), std::vector<std::string>());
}

}  // namespace
}  // namespace xsub::tool
