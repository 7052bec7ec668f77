// Fonts from the caller and from the script itself, shown with fontconfig made to know no fonts
// at all: whatever is drawn then came from the font given or embedded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "track_test_util.h"
#include "xsub/track.hpp"

// With a configuration of no fonts, a font set that fontconfig makes for libass is never released
// (16 bytes a renderer); that is theirs to fix, and the sanitizer build's leak check looks past it.
extern "C" const char* __lsan_default_suppressions() { return "leak:FcFontSetCreate\n"; }

namespace xsub::track {
namespace {

using testing::Bytes;
using testing::ScratchDirectory;

const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Points fontconfig at a configuration that lists no font directory while it lives. libass reads
// fontconfig's configuration afresh for each renderer, so the renderers of a test see it.
class NoSystemFonts {
 public:
  explicit NoSystemFonts(const ScratchDirectory& scratch) {
    const std::filesystem::path config = scratch / "fonts.conf";
    testing::WriteAll(config,
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig><cachedir>" +
                          (scratch / "cache").string() + "</cachedir></fontconfig>\n");
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
  }
  ~NoSystemFonts() { unsetenv("FONTCONFIG_FILE"); }
  NoSystemFonts(const NoSystemFonts&) = delete;
  NoSystemFonts& operator=(const NoSystemFonts&) = delete;
};

// The font as an ASS [Fonts] section: each 3 bytes as 4 characters of 6 bits plus 33, 80 to a
// line, a last group of 1 or 2 bytes as 2 or 3 characters.
std::string FontsSection(const std::vector<uint8_t>& font, const std::string& name) {
  std::string encoded;
  for (std::size_t at = 0; at < font.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, font.size() - at);
    uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) group = group << 8 | (i < count ? font[at + i] : 0u);
    for (std::size_t i = 0; i < count + 1; ++i) {
      encoded += static_cast<char>(((group >> (18 - 6 * i)) & 0x3F) + 33);
    }
  }
  std::string section = "[Fonts]\nfontname: " + name + "\n";
  for (std::size_t at = 0; at < encoded.size(); at += 80) section += encoded.substr(at, 80) + "\n";
  return section;
}

RenderOptions SmallFrame() {
  RenderOptions options;
  options.frameWidth = 640;
  options.frameHeight = 360;
  options.style.fontName = "DejaVu Sans Mono";
  return options;
}

TEST(FontSources, DrawsWithTheFontFileGiven) {
  if (!std::filesystem::exists(kFontFile)) GTEST_SKIP() << "no " << kFontFile;
  ScratchDirectory scratch;
  const NoSystemFonts noFonts(scratch);
  const std::vector<uint8_t> srt = Bytes("1\n00:00:01,000 --> 00:00:02,000\nGiven font\n");
  Report report;
  const Track none = RenderSubrip(srt, "none.srt", SmallFrame(), report);
  EXPECT_TRUE(none.pictures.empty()) << "something was drawn without any font";
  ASSERT_FALSE(report.notes.empty()) << "drawing nothing went untold";
  EXPECT_EQ(report.notes[0].rfind("none.srt: libass: ", 0), 0u) << report.notes[0];
  RenderOptions options = SmallFrame();
  options.fontFiles = {kFontFile};
  const Track track = RenderSubrip(srt, "given.srt", options, report);
  ASSERT_EQ(track.pictures.size(), 1u);
  EXPECT_GT(track.pictures[0].picture.width, 60);
}

TEST(FontSources, DrawsWithTheFontsAScriptEmbeds) {
  if (!std::filesystem::exists(kFontFile)) GTEST_SKIP() << "no " << kFontFile;
  ScratchDirectory scratch;
  const NoSystemFonts noFonts(scratch);
  const std::string events =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      "Style: Default,DejaVu Sans Mono,30,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,"
      "100,100,0,0,1,2,0,2,10,10,10,1\n\n[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Embedded font\n\n";
  Report report;
  const Track bare = RenderAss(Bytes(events), "bare.ass", SmallFrame(), report);
  EXPECT_TRUE(bare.pictures.empty()) << "something was drawn without any font";
  const std::string script =
      events + FontsSection(testing::ReadAll(kFontFile), "DejaVuSansMono_0.ttf");
  const Track track = RenderAss(Bytes(script), "embedded.ass", SmallFrame(), report);
  ASSERT_EQ(track.pictures.size(), 1u);
  EXPECT_GT(track.pictures[0].picture.width, 60);
}

}  // namespace
}  // namespace xsub::track
