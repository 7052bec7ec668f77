// Reading a command's arguments against its table, and naming the outputs of several inputs.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <functional>

#include "cli/output_path.h"
#include "cli/tool_error.h"

namespace xsub::tool {
namespace {

using Arguments = std::vector<std::string>;

// Takes the command from the tool's own table, so these tests depend on the options that encode,
// decode and info really list. Changing an option there can change the results here.
const CommandInfo& Command(const char* name) {
  const CommandInfo* const command = FindCommand(name);
  EXPECT_NE(command, nullptr) << name;
  return *command;
}

// Catches UsageError alone, so a failure of another kind is not mistaken for a wrong command line.
// A call that returns gives "no usage error".
std::string UsageErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const UsageError& error) {
    return error.what();
  }
  return "no usage error";
}

// A value may be the next argument or follow an equals sign, and -o is stored under --output, so
// commands look options up by one name. Inputs keep their order even with options between them.
TEST(CommandLine, KnowsOptionsByTheirLongNamesWhicheverSpellingIsGiven) {
  const CommandLine line =
      ReadCommandLine(Command("decode"), {"a.xsub", "-o", "out/", "--show=13", "b.xsub"});
  EXPECT_EQ(line.inputs, (Arguments{"a.xsub", "b.xsub"}));
  EXPECT_EQ(line.Value("--output"), "out/");
  EXPECT_EQ(line.Value("--show"), "13");
  EXPECT_FALSE(line.help);
  EXPECT_EQ(ReadCommandLine(Command("decode"), {"a.xsub", "--output=x.png"}).Value("--output"),
            "x.png");
}

// The first --json is before the double dash and sets the switch; the second is after it and
// becomes an input, as does -x. The double dash itself is dropped.
TEST(CommandLine, TakesDashAsAnInputAndEverythingAfterDoubleDash) {
  const CommandLine line = ReadCommandLine(Command("info"), {"-", "--json", "--", "--json", "-x"});
  EXPECT_EQ(line.inputs, (Arguments{"-", "--json", "-x"}));
  EXPECT_TRUE(line.Has("--json"));
}

// An option that needs a value takes the next argument whatever it begins with; otherwise negative
// positions could be given only with an equals sign.
TEST(CommandLine, TakesAValueThatLooksLikeAnOption) {
  const CommandLine line = ReadCommandLine(Command("encode"), {"a.png", "--at", "-5,-10"});
  EXPECT_EQ(line.Value("--at"), "-5,-10");
}

// In the last case -x follows --help and raises no error, because reading ends at the help option.
TEST(CommandLine, StopsAtHelpWhereverItIs) {
  for (const Arguments& arguments :
       {Arguments{"--help"}, Arguments{"a.png", "-h"}, Arguments{"--start", "1", "--help", "-x"}}) {
    EXPECT_TRUE(ReadCommandLine(Command("encode"), arguments).help) << arguments.size();
  }
}

// The whole message is compared. A repeated option is named by its long form, however it was
// spelled, but a missing value is reported under the spelling typed, here -o.
TEST(CommandLine, RefusesWhatTheCommandDoesNotTake) {
  const struct {
    const char* name;
    const char* command;
    Arguments arguments;
    const char* says;
  } cases[] = {
      {"unknown option", "info", {"a.xsub", "--yaml"}, "unknown option --yaml"},
      {"option of another command", "info", {"a.xsub", "--show", "1"}, "unknown option --show"},
      {"given twice by two spellings",
       "decode",
       {"-o", "a", "--output", "b"},
       "--output given twice"},
      {"switch given twice", "info", {"--json", "--json"}, "--json given twice"},
      {"switch with a value", "info", {"--json=yes"}, "--json takes no value"},
      {"value missing", "decode", {"a.xsub", "-o"}, "-o needs a value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UsageErrorOf([&] { ReadCommandLine(Command(c.command), c.arguments); }), c.says)
        << c.name;
  }
}

// An output that ends in a slash is a directory. The input then loses its own directory and its
// last extension: dir/sub.part.xsub becomes sub.part.png. A dot at the very start begins no
// extension, so .hidden keeps its name. An output without the slash, or a dash, is returned
// unchanged.
TEST(OutputPath, NamesEachOutputAfterItsInputInADirectory) {
  const struct {
    const char* output;
    const char* input;
    const char* path;
  } cases[] = {
      {"out.png", "a.xsub", "out.png"},
      {"out/", "a.xsub", "out/a.png"},
      {"out/", "dir/sub.part.xsub", "out/sub.part.png"},
      {"out/", "noextension", "out/noextension.png"},
      {"out/", ".hidden", "out/.hidden.png"},
      {"/tmp/", "../x.xsub", "/tmp/x.png"},
      {"-", "a.xsub", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputPath(c.output, c.input, ".png"), c.path) << c.input;
}

TEST(OutputPath, RefusesOutputsItCannotNameOrThatCollide) {
  // Inputs from different directories may share an output directory as long as their file names
  // differ.
  EXPECT_EQ(OutputPaths("out/", {"a.xsub", "b/c.xsub"}, ".png"),
            (Arguments{"out/a.png", "out/c.png"}));
  const struct {
    const char* name;
    const char* output;
    Arguments inputs;
    const char* says;
  } cases[] = {
      {"several inputs into one file",
       "out.png",
       {"a.xsub", "b.xsub"},
       "2 inputs need -o DIR/, a directory (with the slash) to write one file each into"},
      {"several inputs to standard output", "-", {"a.xsub", "b.xsub"}, "2 inputs need -o DIR/"},
      {"two inputs of one name",
       "out/",
       {"a/x.xsub", "b/x.xsub"},
       "'a/x.xsub' and 'b/x.xsub' would both write out/x.png"},
      {"standard input into a directory",
       "out/",
       {"-"},
       "-o out/ names each output after its input, and standard input has no name"},
      {"a directory as input", "out/", {"dir/"}, "'dir/' names no file to name an output after"},
  };
  // Collisions arise because the input's directory is dropped: a/x.xsub and b/x.xsub both end up
  // as out/x.png, and the second would overwrite the first.
  for (const auto& c : cases) {
    const std::string error = UsageErrorOf([&] { OutputPaths(c.output, c.inputs, ".png"); });
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace xsub::tool
