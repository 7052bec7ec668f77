#include "track/script/text_encoding.h"

#include <gtest/gtest.h>

#include "track_test_util.h"

namespace xsub::track {
namespace {

using testing::Bytes;

TEST(TextEncoding, DropsAByteOrderMarkAndKeepsUtf8) {
  const DecodedText decoded =
      DecodeScriptText(Bytes("\xEF\xBB\xBF"
                             "caf\xC3\xA9"));
  EXPECT_EQ(decoded.utf8, "caf\xC3\xA9");
  EXPECT_FALSE(decoded.readAsLatin1);
}

TEST(TextEncoding, ReadsTextThatIsNotUtf8AsLatin1) {
  const DecodedText decoded = DecodeScriptText(Bytes("caf\xE9 \xBF"));
  EXPECT_EQ(decoded.utf8, "caf\xC3\xA9 \xC2\xBF");
  EXPECT_TRUE(decoded.readAsLatin1);
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(TextEncoding, ReadsUtf16ByItsByteOrderMark) {
  const struct {
    const char* name;
    std::string bytes;
    const char* utf8;
  } cases[] = {
      {"little-endian",
       std::string("\xFF\xFE"
                   "1\0\n\0\xE9\0",
                   8),
       "1\n\xC3\xA9"},
      {"big-endian",
       std::string("\xFE\xFF\0"
                   "1\0\n\0\xE9",
                   8),
       "1\n\xC3\xA9"},
      {"a pair of surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"a lone surrogate and an odd last byte",
       std::string("\xFF\xFE\x3D\xD8"
                   "a\0b",
                   7),
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    const DecodedText decoded =
        DecodeScriptText({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()});
    EXPECT_EQ(decoded.utf8, c.utf8) << c.name;
    EXPECT_TRUE(decoded.readAsUtf16) << c.name;
    EXPECT_FALSE(decoded.readAsLatin1) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
