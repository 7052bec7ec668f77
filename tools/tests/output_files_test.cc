// Where the tool's output goes: what is at the output path decides how it is written, and no run,
// however it ends, leaves a temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/named_files.h"
#include "cli/png_file.h"
#include "cli/tool_error.h"
#include "png/png_fixture.h"
#include "tool_process.h"

namespace xsub::tool {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::ReadText;
using test::ScratchDirectory;
using test::WriteBytes;
namespace fs = std::filesystem;

// Drives output writing from two sides: the first tests call the write function through ErrorOf,
// two of them from a forked child that is signalled or limited, and the last group runs the built
// tool as a process. A test puts something at the output path in its own scratch directory,
// writes, then checks the message, the content and what kind of thing the path still is. Listing
// the names in that directory shows whether a temporary file stayed behind.
const Bytes kNew = {'n', 'e', 'w'};

// Turns both outcomes into one string, so that success compares equal to "" and a refusal to its
// full message. Only ToolError is caught; another exception goes on to the test framework and
// fails the test.
std::string ErrorOf(const fs::path& output, const Bytes& bytes = kNew,
                    const std::string& input = "in.png") {
  try {
    WriteFileAtomically(output.string(), bytes, input);
  } catch (const ToolError& error) {
    return error.what();
  }
  return "";
}

// stat() follows links, so for a link this is the mode of the file it leads to. The mask drops the
// file type bits: 0100604 becomes 0604. If stat() fails, the zeroed struct gives 0 and the failure
// is already recorded.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// symlink_status looks at the link itself. Plain status would follow it and report what it leads
// to.
bool IsLink(const fs::path& path) { return fs::is_symlink(fs::symlink_status(path)); }

class OutputFile : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
};

TEST_F(OutputFile, ReplacesARegularFileKeepingItsPermissions) {
  WriteBytes(dir_ / "out.xsub", {'o', 'l', 'd'});
  // 0604 is not what a common umask gives a new file (022 gives 0644), so finding it afterwards
  // shows that the mode was carried over from the old file.
  ASSERT_EQ(chmod((dir_ / "out.xsub").c_str(), 0604), 0);
  EXPECT_EQ(ErrorOf(dir_ / "out.xsub"), "");
  EXPECT_EQ(ReadText(dir_ / "out.xsub"), "new");
  EXPECT_EQ(ModeOf(dir_ / "out.xsub"), 0604u);
  EXPECT_EQ(dir_.NamesBesides({"out.xsub"}), std::vector<std::string>{});
}

TEST_F(OutputFile, GivesANewFileThePermissionsOfTheUmask) {
  // The umask belongs to the whole process, so it is put back right after the write, before the
  // checks. A file made with 0666 under 027 ends as 0640.
  const mode_t earlier = umask(027);
  EXPECT_EQ(ErrorOf(dir_ / "out.xsub"), "");
  umask(earlier);
  EXPECT_EQ(ModeOf(dir_ / "out.xsub"), 0640u);
}

TEST_F(OutputFile, WritesTheFileALinkLeadsTo) {
  fs::create_directory(dir_ / "real");
  WriteBytes(dir_ / "real/target.xsub", {'o', 'l', 'd'});
  ASSERT_EQ(chmod((dir_ / "real/target.xsub").c_str(), 0600), 0);
  // The relative target counts from the directory that holds the link, not from the working
  // directory of the test.
  fs::create_symlink("real/target.xsub", dir_ / "out.xsub");
  fs::create_symlink("out.xsub", dir_ / "link-to-link.xsub");
  for (const char* name : {"out.xsub", "link-to-link.xsub"}) {
    EXPECT_EQ(ErrorOf(dir_ / name), "") << name;
    EXPECT_TRUE(IsLink(dir_ / name)) << name;
    EXPECT_EQ(ReadText(dir_ / "real/target.xsub"), "new") << name;
    EXPECT_EQ(ModeOf(dir_ / "real/target.xsub"), 0600u) << name;
    // Puts the old content back, so that the second name cannot pass on what the first one wrote.
    // It writes in place, which leaves the mode at 0600 for the next round.
    WriteBytes(dir_ / "real/target.xsub", {'o', 'l', 'd'});
  }
  // The listing does not go down into subdirectories, so "real", where the target lies, is looked
  // at separately.
  EXPECT_EQ(dir_.NamesBesides({"out.xsub", "link-to-link.xsub", "real"}),
            std::vector<std::string>{});
  EXPECT_EQ(fs::directory_iterator(dir_ / "real")->path().filename(), "target.xsub");
}

TEST_F(OutputFile, CreatesTheFileADanglingLinkNamesInADirectoryThatExists) {
  fs::create_directory(dir_ / "real");
  fs::create_symlink(dir_ / "real/new.xsub", dir_ / "absolute.xsub");
  fs::create_symlink("real/other.xsub", dir_ / "relative.xsub");
  EXPECT_EQ(ErrorOf(dir_ / "absolute.xsub"), "");
  EXPECT_EQ(ErrorOf(dir_ / "relative.xsub"), "");
  EXPECT_TRUE(IsLink(dir_ / "absolute.xsub"));
  EXPECT_TRUE(IsLink(dir_ / "relative.xsub"));
  EXPECT_EQ(ReadText(dir_ / "real/new.xsub"), "new");
  EXPECT_EQ(ReadText(dir_ / "real/other.xsub"), "new");
}

TEST_F(OutputFile, RefusesADanglingLinkIntoADirectoryThatDoesNotExist) {
  fs::create_symlink("missing/new.xsub", dir_ / "out.xsub");
  const fs::path link = dir_ / "out.xsub";
  // The message gives the target resolved against the link's directory, not the bare
  // "missing/new.xsub" that the link stores.
  EXPECT_EQ(ErrorOf(link), "cannot write " + link.string() + ": it is a symbolic link to " +
                               dir_.path().string() +
                               "/missing/new.xsub, in a directory that does not exist");
  EXPECT_TRUE(IsLink(link));
  EXPECT_EQ(dir_.NamesBesides({"out.xsub"}), std::vector<std::string>{});
}

TEST_F(OutputFile, RefusesToReplaceTheInputThroughALink) {
  WriteBytes(dir_ / "in.xsub", {'o', 'l', 'd'});
  fs::create_symlink("in.xsub", dir_ / "out.xsub");
  // The two paths differ as text, out.xsub and in.xsub, so comparing names would not find that
  // they are one file.
  EXPECT_NE(ErrorOf(dir_ / "out.xsub", kNew, (dir_ / "in.xsub").string()).find("is the input"),
            std::string::npos);
  EXPECT_EQ(ReadText(dir_ / "in.xsub"), "old");
}

// The reader is open before the write, so that opening the FIFO to write cannot wait for one.
TEST_F(OutputFile, WritesIntoAFifo) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // Without O_NONBLOCK this open would wait for a writer, and the writer comes later in this same
  // thread.
  const int reader = open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(ErrorOf(dir_ / "fifo"), "");
  // Zeroed and longer than the three bytes expected, so that what arrives is a terminated string.
  char received[8] = {};
  EXPECT_EQ(read(reader, received, sizeof received), 3);
  EXPECT_EQ(std::string(received), "new");
  close(reader);
  // Renaming a temporary file over the path would have left a regular file here.
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
}

// As /dev/stdout does: a link to /proc/self/fd/N, here the writing end of a pipe.
TEST_F(OutputFile, WritesIntoThePipeALinkLeadsTo) {
  int ends[2];
  // Non-blocking, so that if nothing was written the read below fails instead of hanging the test.
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  // /proc/self means the process that opens the link. This works because ErrorOf writes from the
  // process that holds the pipe.
  fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), dir_ / "stdout");
  EXPECT_EQ(ErrorOf(dir_ / "stdout"), "");
  close(ends[1]);
  char received[8] = {};
  EXPECT_EQ(read(ends[0], received, sizeof received), 3);
  EXPECT_EQ(std::string(received), "new");
  close(ends[0]);
  EXPECT_TRUE(IsLink(dir_ / "stdout"));
}

TEST_F(OutputFile, WritesIntoACharacterDevice) {
  // The null device, made here rather than touching the system's.
  if (mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    // Without the privilege to make devices mknod fails, which says nothing about the writing, so
    // the test is skipped rather than failed.
    GTEST_SKIP() << "making a device needs root";
  }
  EXPECT_EQ(ErrorOf(dir_ / "null"), "");
  EXPECT_TRUE(fs::is_character_file(dir_ / "null"));
  EXPECT_EQ(dir_.NamesBesides({"null"}), std::vector<std::string>{});
}

TEST_F(OutputFile, RefusesATerminal) {
  if (!test::PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  // This names the other side of the pair, the one a program sees as its terminal. The side opened
  // above stays open until the check is done, because the name goes away with it.
  const std::string name = ptsname(terminal);
  EXPECT_EQ(ErrorOf(name),
            "cannot write " + name +
                ": it is a terminal, and the output is binary; redirect it or name a file");
  close(terminal);
}

TEST_F(OutputFile, RefusesWhatIsNotAFileNorAStream) {
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir_ / "socket").string();
  // sun_path is a fixed array. Strictly less leaves room for the terminating zero, which the
  // zeroed struct already holds.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // Binding is what creates the socket's name in the directory. Closing the listener does not
  // remove that name, so it can still be checked at the end.
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(ErrorOf(dir_ / "socket"),
            "cannot write " + socketPath + ": it is a socket, not a file; name a regular file");
  close(listener);
  fs::create_directory(dir_ / "directory");
  EXPECT_EQ(ErrorOf(dir_ / "directory"),
            "cannot write " + (dir_ / "directory").string() + ": it is a directory");
  EXPECT_TRUE(fs::is_socket(dir_ / "socket"));
  EXPECT_TRUE(fs::is_directory(dir_ / "directory"));
}

// A write in a child process of this test, ended from outside while its temporary file exists.
class EndedWrite : public ::testing::TestWithParam<int> {
 protected:
  ScratchDirectory dir_;
};

TEST_P(EndedWrite, LeavesNoTemporaryFile) {
  const int signal = GetParam();
  WriteBytes(dir_ / "out.xsub", {'o', 'l', 'd'});
  // Large enough that writing and syncing it takes far longer than noticing the temporary.
  const Bytes large(std::size_t{128} << 20, 0x5A);
  // The bytes are made before the fork, so the child starts writing at once.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      WriteFileAtomically((dir_ / "out.xsub").string(), large, "");
    } catch (...) {
      // _exit ends the child on the spot. If it returned into the test instead, its copy of the
      // fixture would remove the directory the parent is watching.
      _exit(2);
    }
    _exit(0);
  }
  // If no temporary file ever shows up, the loop ends after 20 seconds and the checks below
  // decide, instead of the test hanging.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The temporary file is looked for beside the output, as another name in the same directory.
  while (dir_.NamesBesides({"out.xsub"}).empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(child, signal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child must die of the signal itself, not exit with a status after cleaning up, so that
  // whoever started it can tell that it was interrupted.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before the signal came";
  EXPECT_EQ(WTERMSIG(status), signal);
  EXPECT_EQ(dir_.NamesBesides({"out.xsub"}), std::vector<std::string>{});
  EXPECT_EQ(ReadText(dir_ / "out.xsub"), "old");
}

INSTANTIATE_TEST_SUITE_P(, EndedWrite, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) {
                           // Gives INT, TERM and HUP as the test names, without the SIG prefix.
                           return std::string(sigabbrev_np(param.param));
                         });

// A file size limit makes the write fail as a full disk does, but raises SIGXFSZ as well, whose
// default action ends the process.
TEST_F(OutputFile, AWriteBeyondTheFileSizeLimitFailsWithOneLineAndNoTemporaryFile) {
  WriteBytes(dir_ / "out.xsub", {'o', 'l', 'd'});
  // A child again, because an unprivileged process cannot raise a hard limit once it is lowered,
  // and the later tests would inherit it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit = {100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    const std::string path = (dir_ / "out.xsub").string();
    // 1000 bytes against a limit of 100. Unlike RunTool, this child does not ignore SIGXFSZ, so
    // the write has to cope with the signal itself.
    const std::string says = ErrorOf(path, Bytes(1000, 0x5A));
    // A failed expectation in the child would not reach the parent, so the result travels as the
    // exit status: 3 for the expected message, 4 for another outcome, 125 if the limit could not
    // be set.
    _exit(says == "cannot write " + path + ": File too large" ? 3 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(dir_.NamesBesides({"out.xsub"}), std::vector<std::string>{});
  EXPECT_EQ(ReadText(dir_ / "out.xsub"), "old");
}

// "-" as the tool's input and output.
class StandardStreams : public ::testing::Test {
 protected:
  // The picture is kept both as bytes, to feed through standard input, and as in.png, to be named
  // as an argument.
  void SetUp() override {
    png::test::PngFixture fixture;
    fixture.width = 4;
    fixture.height = 2;
    fixture.bitDepth = 2;
    fixture.palette = {{0, 0, 0}, {0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}};
    fixture.paletteAlpha = {0};
    fixture.samples = {1, 1, 2, 3, 0, 0, 0, 0};
    png_ = png::test::WritePng(fixture);
    WriteBytes(dir_ / "in.png", png_);
  }
  // The tool runs inside dir_, so plain names such as in.png in the arguments mean files there.
  test::Outcome Xsub(const std::vector<std::string>& args, const test::ProcessSetup& setup = {}) {
    return test::RunTool(XSUB_TOOL_PATH, dir_.path(), args, setup);
  }

  ScratchDirectory dir_;
  Bytes png_;
};

// The end has a single decimal on purpose: 1:02:05.5 must come back as 1:02:05.500 in the report
// and in the packet.
const std::vector<std::string> kTimes = {"--start",   "1:02:03.004", "--end",
                                         "1:02:05.5", "--at",        "10,20"};

std::vector<std::string> Encode(const std::string& input, const std::string& output) {
  std::vector<std::string> args = {"encode", input, "-o", output};
  args.insert(args.end(), kTimes.begin(), kTimes.end());
  return args;
}

TEST_F(StandardStreams, EncodeReadsStandardInputAndWritesStandardOutput) {
  const test::Outcome run = Xsub(Encode("-", "-"), {png_, false});
  ASSERT_EQ(run.status, 0) << run.err;
  // The report goes to standard error, which leaves standard output to the packet alone.
  EXPECT_EQ(run.err, "wrote -: 56 bytes, 4 x 2 at 10,20, shown 1:02:03.004 to 1:02:05.500\n");
  // The packet of 1 1 2 3 / 0 0 0 0 in the palette above: header, top field 96 70, bottom 10.
  EXPECT_EQ(
      Bytes(run.out.begin(), run.out.end()),
      Bytes({'[',  '0',  '1',  ':',  '0',  '2',  ':',  '0',  '3',  '.',  '0',  '0',  '4',  '-',
             '0',  '1',  ':',  '0',  '2',  ':',  '0',  '5',  '.',  '5',  '0',  '0',  ']',  0x04,
             0x00, 0x02, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x0D, 0x00, 0x15, 0x00, 0x02, 0x00, 0x00,
             0x00, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x96, 0x70, 0x10}));
}

TEST_F(StandardStreams, WritesThroughDevStdoutWithoutReplacingWhatItLeadsTo) {
  // Standard output is a file here: replacing it would lose what the shell opened it for (an
  // append, say), and the report must not land in the packet.
  const test::Outcome run = Xsub(Encode("in.png", "/dev/stdout"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "wrote /dev/stdout: 56 bytes, 4 x 2 at 10,20, shown 1:02:03.004 to 1:02:05.500\n");
  // An assertion, because the two checks below take the start and the last three bytes and need
  // the output to be that long.
  ASSERT_EQ(run.out.size(), 56u);
  EXPECT_EQ(run.out.substr(0, 14), "[01:02:03.004-");
  EXPECT_EQ(Bytes(run.out.end() - 3, run.out.end()), (Bytes{0x96, 0x70, 0x10}));
}

TEST_F(StandardStreams, DecodeWritesStandardOutput) {
  ASSERT_EQ(Xsub(Encode("in.png", "in.xsub")).status, 0);
  const test::Outcome run = Xsub({"decode", "in.xsub", "-o", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "wrote -: 4 x 2\n");
  const PngImage image = DecodePng(Bytes(run.out.begin(), run.out.end()), {.maxPixels = 1 << 20});
  EXPECT_EQ(image.pixels, (Bytes{1, 1, 2, 3, 0, 0, 0, 0}));
}

TEST_F(StandardStreams, RefusesToWriteBinaryToATerminal) {
  if (!test::PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  // No input bytes, so standard input is /dev/null, and standard output is a pseudo-terminal. The
  // message can still be read, as standard error goes to a file.
  const test::Outcome run = Xsub(Encode("in.png", "-"), {std::nullopt, true});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "xsub: cannot write standard output: it is a terminal, and the output is binary; "
            "redirect it or name a file\n");
}

}  // namespace
}  // namespace xsub::tool
