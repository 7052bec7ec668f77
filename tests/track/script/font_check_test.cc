#include "track/script/font_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

const char kMonoFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

TEST(FontCheck, RefusesBytesThatHoldNoFont) {
  for (const std::string& bytes : {std::string(), std::string("not a font at all"),
                                   std::string("\x00\x01\x00\x00\x00\x05", 6)}) {
    try {
      FontFileFamilies(bytes, "bad.ttf");
      ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), "bad.ttf: not a font file (TrueType or OpenType)");
    }
  }
}

TEST(FontCheck, ReadsTheFamiliesOfAFontFile) {
  if (!std::filesystem::exists(kMonoFont)) GTEST_SKIP() << "no " << kMonoFont;
  const std::vector<uint8_t> bytes = testing::ReadAll(kMonoFont);
  const std::vector<std::string> families =
      FontFileFamilies({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, kMonoFont);
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans Mono"), families.end());
}

TEST(FontCheck, NamesTheFamilyPutInForOneNoFontHas) {
  if (!std::filesystem::exists(kMonoFont)) GTEST_SKIP() << "no " << kMonoFont;
  const std::vector<std::string> given = {"Our Own Family"};
  const struct {
    const char* family;
    bool replaced;
  } cases[] = {
      {"No Such Family", true},    {"DejaVu Sans Mono", false},
      {"dejavu sansmono", false},   // case and spaces aside
      {"DejaVu Sans Bold", false},  // a full name, which libass finds a font by
      {"our own family", false},    // the family of a font file given
      {"sans-serif", false},        // a generic name asks for fontconfig's choice
  };
  for (const auto& c : cases) {
    const std::optional<std::string> putIn = FamilyPutInFor(c.family, given);
    EXPECT_EQ(putIn.has_value(), c.replaced) << c.family;
    if (putIn) {
      EXPECT_NE(*putIn, "") << c.family;
    }
  }
}

}  // namespace
}  // namespace xsub::track
