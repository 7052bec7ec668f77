// Language codes: what a track may keep, and how BDN XML spells the codes its sources name.
#include "track/base/language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace xsub::track {
namespace {

TEST(Language, TakesCodesAndRefusesWhatCannotStandInAnIndex) {
  for (const char* code : {"eng", "fr", "pt-BR", "zh-Hant-TW", "x1"}) {
    EXPECT_TRUE(IsLanguageCode(code)) << code;
  }
  for (const char* text : {"", "-en", "e n", "e\"/>", "abcdefghijklm", "fr_FR", "\xC3\xA9"}) {
    EXPECT_FALSE(IsLanguageCode(text)) << text;
  }
}

TEST(Language, SpellsTwoLetterCodesAsTheThreeOfBdnXml) {
  const struct {
    const char* code;
    std::optional<std::string> bdn;
  } cases[] = {
      {"fr", "fra"},  // the terminology code, not the older "fre"
      {"de", "deu"},        {"en", "eng"},        {"zh", "zho"},        {"nl", "nld"},
      {"aa", "aar"},        {"zu", "zul"},                        // the table's first and last
      {"FR", "fra"},        {"Fr", "fra"},        {"iw", "heb"},  // as DVDs of 1988's codes say
      {"in", "ind"},        {"ji", "yid"},        {"he", "heb"},        {"kw", "cor"},
      {"fra", "fra"},       {"pt-BR", "pt-BR"},   {"und", "und"},  // not two letters: as they are
      {"xx", std::nullopt}, {"a1", std::nullopt}, {"ZZ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(BdnLanguageCode(c.code), c.bdn) << c.code;
}

}  // namespace
}  // namespace xsub::track
