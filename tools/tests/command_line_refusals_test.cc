// The tool's command line itself, run as a process: help, and the one line with exit status 2
// that a missing or unknown command, option or value gets before any command runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_commands.h"

namespace xsub::tool::packet_commands {
namespace {

TEST_F(XsubTool, HelpPrintsTheUsage) {
  const Outcome run = Xsub({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("usage: xsub encode IMAGE.png -o OUT.xsub"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, XsubToolBadInput,
    ::testing::Values(
        BadInput{"no_command", {}, 2, "missing a command"},
        BadInput{"unknown_command", {"transcode", "packet.xsub"}, 2, "unknown command 'transcode'"},
        BadInput{"unknown_option", {"info", "packet.xsub", "--yaml"}, 2, "unknown option --yaml"},
        BadInput{"missing_output", {"decode", "packet.xsub"}, 2, "missing -o"},
        BadInput{"missing_time", {"encode", "sample.png", "-o", "out.xsub"}, 2, "missing --start"},
        BadInput{"two_images_to_encode", EncodeArgs("sample.png", {"sample.png"}), 2,
                 "encode takes one image; 'sample.png' is a second"},
        BadInput{"option_without_value", {"decode", "packet.xsub", "-o"}, 2, "-o needs a value"}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace xsub::tool::packet_commands
