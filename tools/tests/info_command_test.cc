// xsub info on one packet as a user runs it: every header field, in text and JSON, each problem
// of a malformed packet, and the one line a bad input gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_commands.h"

namespace xsub::tool::packet_commands {
namespace {

TEST_F(XsubTool, InfoPrintsEveryHeaderField) {
  const Outcome run = Xsub({"info", "packet.xsub"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* line : {
           "file               packet.xsub, 56 bytes\n",
           "timestamp          [01:02:03.004-01:02:05.500]\n",
           "start              1:02:03.004 (3723004 ms)\n",
           "end                1:02:05.500 (3725500 ms)\n",
           "width x height     4 x 2\n",
           "left, top          10, 20\n",
           "right, bottom      13, 21\n",
           "bottomFieldOffset  2\n",
           "top field          2 bytes, 1 lines\n",
           "bottom field       1 bytes, 1 lines\n",
           "palette            0:0000FF 1:112233 2:445566 3:778899\n",
           "problems           none\n",
       }) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
  }
}

TEST_F(XsubTool, InfoShowsAPositionLeftOfTheScreenBothWays) {
  WriteBytes(Path("in.png"), RgbaPng(4, 2, std::vector<Rgba>(8, kRed)));
  ASSERT_EQ(Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "0:00:00.000", "--end",
                  "0:00:01.000", "--at", "-5,10"})
                .status,
            0);
  const Outcome run = Xsub({"info", "out.xsub"});
  ASSERT_EQ(run.status, 0) << run.err;
  // right is -5 + 4 - 1 = -2, bottom 10 + 2 - 1.
  EXPECT_NE(run.out.find("left, top          65531 (-5 if negative), 10\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("right, bottom      65534 (-2 if negative), 11\n"), std::string::npos)
      << run.out;
}

TEST_F(XsubTool, InfoWritesJson) {
  const Outcome run = Xsub({"info", "packet.xsub", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* member : {
           "\"size\": 56,",
           "\"timestamp\": \"[01:02:03.004-01:02:05.500]\",",
           "\"start\": \"01:02:03.004\",",
           "\"startMs\": 3723004,",
           "\"endMs\": 3725500,",
           "\"width\": 4,",
           "\"height\": 2,",
           "\"left\": 10,",
           "\"top\": 20,",
           "\"right\": 13,",
           "\"bottom\": 21,",
           "\"bottomFieldOffset\": 2,",
           "\"topFieldSize\": 2,",
           "\"bottomFieldSize\": 1,",
           "\"palette\": [\"#0000ff\", \"#112233\", \"#445566\", \"#778899\"],",
           "\"problems\": []",
       }) {
    EXPECT_NE(run.out.find(member), std::string::npos) << member << " in\n" << run.out;
  }
  EXPECT_EQ(run.out.front(), '{');
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
}

TEST_F(XsubTool, InfoListsEveryProblemOfAMalformedPacketAndFails) {
  Bytes packet = FromHex(kPacketHex);
  packet[35] = 14;         // right should be 13
  packet[0] = '(';         // not a timestamp
  packet.push_back(0x00);  // a byte behind the bottom field's line
  WriteBytes(Path("bad.xsub"), packet);
  for (const bool json : {false, true}) {
    const Outcome run = json ? Xsub({"info", "bad.xsub", "--json"}) : Xsub({"info", "bad.xsub"});
    EXPECT_EQ(run.status, 1);
    for (const char* code : {"malformed-timestamp", "right-mismatch", "trailing-bytes"}) {
      EXPECT_NE(run.out.find(code), std::string::npos) << code << " in\n" << run.out;
    }
    EXPECT_EQ(run.err, "xsub: bad.xsub: malformed packet: 3 problems found, listed above\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Info, XsubToolBadInput,
                         ::testing::Values(BadInput{"input_is_a_directory",
                                                    {"info", "."},
                                                    1,
                                                    ".: not a track directory: no track.json"},
                                           BadInput{"truncated_header",
                                                    {"info", "short.xsub"},
                                                    1,
                                                    "short.xsub: not a valid packet: 40 bytes"}),
                         [](const ::testing::TestParamInfo<BadInput>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace xsub::tool::packet_commands
