// xsub convert on SubRip files as they come from the wild and from strangers: markup that
// players draw, text that tries to be script lines, standard input, fonts that are not there,
// and every malformed option value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_process.h"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CountOf;
using test::Outcome;
using test::ReadBytes;
using test::ReadText;

std::string Event(int number, const std::string& text) {
  const std::string second = std::to_string(number);
  return std::to_string(number) + "\n00:00:0" + second + ",000 --> 00:00:0" + second + ",500\n" +
         text + "\n\n";
}

class SubripWild : public ::testing::Test {
 protected:
  Outcome Xsub(std::vector<std::string> arguments, const test::ProcessSetup& setup = {}) {
    return test::RunTool(XSUB_TOOL_PATH, dir_.path(), arguments, setup);
  }
  Outcome Convert(const std::string& input, const std::string& output,
                  std::vector<std::string> more = {}, const test::ProcessSetup& setup = {}) {
    std::vector<std::string> arguments = {"convert", input, "-o", output, "--frame", "640x360"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Xsub(arguments, setup);
  }
  void Write(const std::string& name, const std::string& text) {
    test::WriteBytes(dir_ / name, Bytes(text.begin(), text.end()));
  }
  Bytes Packet(const std::string& track, int number) const {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.xsub", number);
    return ReadBytes(dir_ / track / name);
  }

  test::ScratchDirectory dir_;
};

TEST_F(SubripWild, DrawsScriptLinesInTheTextAsTextAlone) {
  const struct {
    const char* name;
    std::string attack;
  } attacks[] = {
      {"a frame of one pixel after CRs",
       Event(1, "A\r[Script Info]\rPlayResX: 1\rPlayResY: 1\rScaledBorderAndShadow: no\r") +
           Event(2, "B")},
      {"an event of its own after a CR",
       Event(1, "A\rDialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,injected") + Event(2, "B")},
      {"a style for the next event after CRs",
       Event(1,
             "A\r[V4+ Styles]\rStyle: Default,DejaVu Sans,200,&H000000FF,&H000000FF,"
             "&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,7,0,0,0,1\r[Events]") +
           Event(2, "B")},
  };
  Write("clean.srt", Event(2, "B"));
  ASSERT_EQ(Convert("clean.srt", "clean").status, 0);
  for (const auto& attack : attacks) {
    Write("attack.srt", attack.attack);
    const Outcome run = Convert("attack.srt", "attack");
    EXPECT_EQ(run.status, 0) << attack.name << ": " << run.err;
    EXPECT_NE(run.out.find("wrote attack: 2 packets"), std::string::npos) << attack.name;
    // The second event is drawn as if the first held no script at all.
    EXPECT_EQ(Packet("attack", 2), Packet("clean", 1)) << attack.name;
    fs::remove_all(dir_ / "attack");
  }
}

TEST_F(SubripWild, DrawsWhatPlayersDrawWithOneNoteATagName) {
  Write("wild.srt", Event(1, "Tom &amp; Jerry<br>say <span class=\"x\">hi</span>") +
                        Event(2, "<c.yellow>and</c> <span>bye</span>") + Event(3, "{\\an8}top"));
  Write("plain.srt", Event(1, "Tom & Jerry\nsay hi") + Event(2, "and bye") + Event(3, "top"));
  const Outcome run = Convert("wild.srt", "wild");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "xsub: note: wild.srt:3: event 1: tag <span> is not drawn: left out here and "
            "wherever else it is\n"
            "xsub: note: wild.srt:7: event 2: tag <c> is not drawn: left out here and "
            "wherever else it is\n");
  ASSERT_EQ(Convert("plain.srt", "plain").status, 0);
  EXPECT_EQ(Packet("wild", 1), Packet("plain", 1));
  EXPECT_EQ(Packet("wild", 2), Packet("plain", 2));
  const std::string manifest = ReadText(dir_ / "wild" / "track.json");
  const std::string third = manifest.substr(manifest.find("00003.xsub"));
  const int top = std::stoi(third.substr(third.find("\"top\": ") + 7));
  EXPECT_LT(top, 180) << "{\\an8} is not at the top: " << third;
}

TEST_F(SubripWild, StrictRefusesWhatIsNotDrawnAtItsTextLine) {
  Write("wild.srt", Event(1, "fine") + Event(2, "fine\nthen <span>not</span>"));
  const Outcome strict = Convert("wild.srt", "strict", {"--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, "xsub: wild.srt:8: event 2: unknown tag <span>\n");
  EXPECT_FALSE(fs::exists(dir_ / "strict"));
  const Outcome kept = Convert("wild.srt", "kept", {"--strict", "--keep-going"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.out.find("wrote kept: 1 packets"), std::string::npos) << kept.out;
}

TEST_F(SubripWild, PointsAtTheLineOfANul) {
  Write("nul.srt", Event(1, "fine") + Event(2, "one\ntw" + std::string(1, '\0') + "o"));
  const Outcome run = Convert("nul.srt", "track");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "xsub: nul.srt:8: event 2: a NUL byte, which no text holds (UTF-16 without its "
            "byte-order mark?); save the file as UTF-8\n");
  EXPECT_FALSE(fs::exists(dir_ / "track"));
}

TEST_F(SubripWild, ReadsStandardInputOfTheFormatGiven) {
  const std::string srt = Event(1, "From a pipe");
  Write("film.srt", srt);
  ASSERT_EQ(Convert("film.srt", "file").status, 0);
  test::ProcessSetup piped;
  piped.input = Bytes(srt.begin(), srt.end());
  const Outcome run = Convert("-", "piped", {"--format", "srt"}, piped);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Packet("piped", 1), Packet("file", 1));
  EXPECT_EQ(ReadText(dir_ / "piped" / "track.json"), ReadText(dir_ / "file" / "track.json"));

  const Outcome unnamed = Convert("-", "unnamed", {}, piped);
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_EQ(unnamed.err.rfind("xsub: standard input has no name to tell its kind: give --format "
                              "srt, ass or ssa",
                              0),
            0u)
      << unnamed.err;
  piped.input = Bytes{'1', '\n', 'x', '\n'};
  const Outcome bad = Convert("-", "bad", {"--format", "srt"}, piped);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.rfind("xsub: standard input:2: event 1: expected a timing line", 0), 0u)
      << bad.err;
}

TEST_F(SubripWild, FormatOverridesTheExtension) {
  const std::string srt = Event(1, "Named oddly");
  Write("film.srt", srt);
  Write("film.txt", srt);
  Write("script.srt",
        "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, "
        "Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:01.00,0:00:01.50,Default,,0,0,0,,Named oddly\n");
  ASSERT_EQ(Convert("film.srt", "srt").status, 0);
  const Outcome txt = Convert("film.txt", "txt", {"--format", "srt"});
  ASSERT_EQ(txt.status, 0) << txt.err;
  EXPECT_EQ(Packet("txt", 1), Packet("srt", 1));
  const Outcome ass = Convert("script.srt", "ass", {"--format", "ass"});
  EXPECT_EQ(ass.status, 0) << ass.err;
  EXPECT_NE(ass.out.find("wrote ass: 1 packets"), std::string::npos) << ass.out;
}

TEST_F(SubripWild, RefusesAFontFileThatIsNoFont) {
  Write("film.srt", Event(1, "Text"));
  Write("notes.ttf", "these are no glyphs\n");
  const struct {
    const char* font;
    const char* line;
  } cases[] = {
      {"notes.ttf", "xsub: notes.ttf: not a font file (TrueType or OpenType)\n"},
      {"missing.ttf", "xsub: missing.ttf: cannot open: No such file or directory\n"},
      {".", "xsub: .: is a directory, not a file\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Convert("film.srt", "track", {"--font", c.font});
    EXPECT_EQ(run.status, 1) << c.font;
    EXPECT_EQ(run.err, c.line) << c.font;
    EXPECT_FALSE(fs::exists(dir_ / "track")) << c.font;
  }
}

TEST_F(SubripWild, NamesTheFamilyDrawnWithInsteadOfOneNoFontHas) {
  Write("film.srt", Event(1, "Text"));
  const Outcome missing = Convert("film.srt", "missing", {"--font-name", "No Such Family"});
  ASSERT_EQ(missing.status, 0) << missing.err;
  EXPECT_EQ(CountOf(missing.err, "\n"), 1u) << missing.err;
  EXPECT_EQ(missing.err.rfind("xsub: note: film.srt: no font has the family \"No Such Family\"; "
                              "drawn with \"",
                              0),
            0u)
      << missing.err;
  EXPECT_NE(missing.err.find("\" instead\n"), std::string::npos) << missing.err;
  // Neither a family that is there, in any case, nor the family of the font file given.
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const Outcome there = Convert("film.srt", "there", {"--font-name", "dejavu sans"});
  EXPECT_EQ(there.err, "");
  if (!fs::exists(mono)) GTEST_SKIP() << "no " << mono;
  const Outcome given =
      Convert("film.srt", "given", {"--font", mono, "--font-name", "DejaVu Sans Mono"});
  EXPECT_EQ(given.err, "");
}

TEST_F(SubripWild, AMalformedValueIsAWrongCommandLine) {
  Write("film.srt", Event(1, "Text"));
  const struct {
    const char* option;
    const char* value;
  } cases[] = {
      {"--fps", "fast"},         {"--fps", "0"},          {"--jobs", "many"},
      {"--jobs", "0"},           {"--font-size", "big"},  {"--outline", "-1"},
      {"--shadow", "x"},         {"--text-color", "FFF"}, {"--outline-color", "red"},
      {"--shadow-color", "#12"}, {"--margin", "wide"},    {"--font-name", ""},
      {"--format", "txt"},
  };
  for (const auto& c : cases) {
    const Outcome run = Convert("film.srt", "track", {c.option, c.value});
    EXPECT_EQ(run.status, 2) << c.option << " " << c.value << ": " << run.err;
    EXPECT_EQ(CountOf(run.err, "\n"), 1u) << run.err;
    EXPECT_NE(run.err.find("(xsub convert --help shows the usage)"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "track"));
  }
  for (const char* frame : {"640x", "0x360", "wide"}) {
    const Outcome run = Xsub({"convert", "film.srt", "-o", "track", "--frame", frame});
    EXPECT_EQ(run.status, 2) << frame << ": " << run.err;
  }
  const Outcome exportFps = Xsub({"export", "film.srt", "-o", "bdn", "--fps", "fast"});
  EXPECT_EQ(exportFps.status, 2) << exportFps.err;
}

}  // namespace
}  // namespace xsub::tool
