// Reads the built library's dynamic symbol table: the seven names and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "library_names.h"

namespace xsub::test {
namespace {

std::string RunCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, got);
  return output;
}

// nm's POSIX format: "name type value size", one symbol a line.
std::set<std::string> DefinedDynamicSymbols() {
  std::istringstream lines(
      RunCommand(std::string("nm -D --defined-only --format=posix '") + kLibraryPath + "'"));
  std::set<std::string> names;
  std::string line;
  while (std::getline(lines, line)) {
    const std::string name = line.substr(0, line.find(' '));
    if (!name.empty()) names.insert(name);
  }
  return names;
}

TEST(ExportedSymbols, AreExactlyTheBuiltNamesUnmangledAndUnversioned) {
  const std::set<std::string> found = DefinedDynamicSymbols();
  ASSERT_FALSE(found.empty()) << "nm found no symbols in " << kLibraryPath;
  EXPECT_EQ(found, BuiltNames());
  for (const std::string& name : found) {
    EXPECT_EQ(name.find('@'), std::string::npos) << name << " carries a symbol version";
  }
}

TEST(ExportedSymbols, NoUniqueSymbolsPinTheLibraryInMemory) {
  // A GNU unique symbol would make dlclose() a no-op, and unloading would then never release
  // the packets still held.
  const std::string table = RunCommand(std::string("readelf --dyn-syms -W '") + kLibraryPath + "'");
  EXPECT_EQ(table.find("UNIQUE"), std::string::npos);
}

TEST(ExportedSymbols, SharedObjectNameIsTheAbiMajorVersion) {
  const std::string dynamic = RunCommand(std::string("readelf -d '") + kLibraryPath + "'");
  EXPECT_NE(dynamic.find("[libxsub.so.1]"), std::string::npos) << dynamic;
}

}  // namespace
}  // namespace xsub::test
