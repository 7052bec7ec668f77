// Running the xsub tool as a process from a test: arguments, what it reads on standard input,
// where its standard output goes, and what it said and returned.
#ifndef XSUB_TOOLS_TESTS_TOOL_PROCESS_H_
#define XSUB_TOOLS_TESTS_TOOL_PROCESS_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace xsub::tool::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline Bytes ReadBytes(const fs::path& path) {
  const std::string text = ReadText(path);
  return Bytes(text.begin(), text.end());
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

// How often part occurs in text, overlaps counted.
inline std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Whether this machine hands out pseudo-terminals (a container or chroot may have no /dev/pts);
// tests of what the tool does on a terminal skip where there is none.
inline bool PseudoTerminalsAvailable() {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) return false;
  const bool usable = grantpt(terminal) == 0 && unlockpt(terminal) == 0 &&
                      ptsname(terminal) != nullptr && access(ptsname(terminal), F_OK) == 0;
  close(terminal);
  return usable;
}

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;  // empty when standard output went to a terminal
  std::string err;
};

struct ProcessSetup {
  std::optional<Bytes> input;  // given through a pipe; otherwise standard input is /dev/null
  bool outputToTerminal = false;
  // Every write beyond this many bytes of a file fails, as on a full disk.
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Runs the tool with its working directory in dir, so that arguments name files there. Standard
// output and error go to files in dir, which are removed afterwards.
inline Outcome RunTool(const char* tool, const fs::path& dir, const std::vector<std::string>& args,
                       const ProcessSetup& setup = {}) {
  std::vector<std::string> all = {tool};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string out = (dir / ".stdout").string();
  const std::string err = (dir / ".stderr").string();
  int inputPipe[2] = {-1, -1};
  if (setup.input && pipe(inputPipe) != 0) return {};
  int terminal = -1;
  std::string terminalName;
  if (setup.outputToTerminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return {};
    terminalName = ptsname(terminal);
  }
  const pid_t child = fork();
  if (child == 0) {
    const int inFile = setup.input ? inputPipe[0] : open("/dev/null", O_RDONLY);
    const int outFile = setup.outputToTerminal
                            ? open(terminalName.c_str(), O_WRONLY | O_NOCTTY)
                            : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inFile < 0 || outFile < 0 || errFile < 0 || dup2(inFile, 0) < 0 || dup2(outFile, 1) < 0 ||
        dup2(errFile, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(125);
    }
    if (setup.input) close(inputPipe[1]);
    if (setup.fileSizeLimit != RLIM_INFINITY) {
      // Ignored, the signal leaves the failure to write() to report, as a full disk does.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {setup.fileSizeLimit, setup.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    execv(argv[0], argv.data());
    _exit(126);
  }
  Outcome run;
  if (setup.input) {
    close(inputPipe[0]);
    // A tool that stops early closes the pipe; the write then fails rather than ending the test.
    const auto earlier = std::signal(SIGPIPE, SIG_IGN);
    // The tool reads all of its input before it writes anything, so this cannot block for good.
    std::size_t written = 0;
    while (child > 0 && written < setup.input->size()) {
      const ssize_t step =
          write(inputPipe[1], setup.input->data() + written, setup.input->size() - written);
      if (step <= 0) break;
      written += static_cast<std::size_t>(step);
    }
    close(inputPipe[1]);
    std::signal(SIGPIPE, earlier);
  }
  if (child < 0) return run;
  int status = 0;
  waitpid(child, &status, 0);
  if (terminal >= 0) close(terminal);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadText(out);
  run.err = ReadText(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// A scratch directory for one test, removed with everything in it (the tests' one helper), and
// what a tool's run left in it.
class ScratchDirectory : public xsub::test::ScratchDirectory {
 public:
  fs::path operator/(const std::string& name) const { return path() / name; }

  // The names in it, other than those given: a temporary file left behind shows up here.
  std::vector<std::string> NamesBesides(const std::vector<std::string>& known) const {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(path())) {
      const std::string name = entry.path().filename().string();
      bool isKnown = false;
      for (const std::string& k : known) isKnown = isKnown || k == name;
      if (!isKnown) others.push_back(name);
    }
    return others;
  }
};

// How a refusal looks: exit status 1 (2 for a wrong command line), nothing on stdout, one line
// on stderr that starts with start (and is start, when start ends the line), and nothing in dir
// but the names given.
inline void ExpectRefusedInOneLine(const Outcome& run, const std::string& start,
                                   const ScratchDirectory& dir,
                                   const std::vector<std::string>& inputs, const std::string& name,
                                   int status = 1) {
  EXPECT_EQ(run.status, status) << name;
  if (!start.empty() && start.back() == '\n') {
    EXPECT_EQ(run.err, start) << name;
  } else {
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << name << ": " << run.err;
  }
  EXPECT_EQ(CountOf(run.err, "\n"), 1u) << name << ": " << run.err;
  EXPECT_EQ(run.out, "") << name;
  EXPECT_EQ(dir.NamesBesides(inputs), std::vector<std::string>()) << name;
}

}  // namespace xsub::tool::test

#endif  // XSUB_TOOLS_TESTS_TOOL_PROCESS_H_
