// Writes the manual page xsub(1) and the bash completion from the tool's table of commands, at
// build time: make_man_page OUT.1 [COMPLETION_TEMPLATE COMPLETION_OUT].
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/usage.h"

namespace {

bool WriteText(const char* path, const std::string& text) {
  std::FILE* const file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::perror(path);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: make_man_page OUT.1 [COMPLETION_TEMPLATE COMPLETION_OUT]\n");
    return 2;
  }
  if (!WriteText(argv[1], xsub::tool::ManPage())) return 1;
  if (argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      std::perror(argv[2]);
      return 1;
    }
    if (!WriteText(argv[3], xsub::tool::BashCompletion(text.str()))) return 1;
  }
  return 0;
}
