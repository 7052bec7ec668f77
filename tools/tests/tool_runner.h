// Runs the xsub tool as a user does, in a directory of its own, and keeps what it printed.
#ifndef XSUB_TOOLS_TESTS_TOOL_RUNNER_H_
#define XSUB_TOOLS_TESTS_TOOL_RUNNER_H_

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace xsub::tool {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs tool with arguments in dir, stdin from /dev/null, stdout and stderr into files there.
inline ToolRun RunTool(const std::string& tool, const std::filesystem::path& dir,
                       const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {tool};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string out = (dir / ".stdout").string();
  const std::string err = (dir / ".stderr").string();
  const pid_t child = fork();
  if (child == 0) {
    const int inFile = open("/dev/null", O_RDONLY);
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inFile < 0 || outFile < 0 || errFile < 0 || dup2(inFile, 0) < 0 || dup2(outFile, 1) < 0 ||
        dup2(errFile, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(125);
    }
    execv(argv[0], argv.data());
    _exit(126);
  }
  ToolRun run;
  if (child < 0) return run;
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFileText(out);
  run.err = ReadFileText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_TESTS_TOOL_RUNNER_H_
