// Scripts written to cost the renderer without bound, through the tool: each is refused in one
// line naming what it asked, or converted within the caps with a note saying where a cap cut.
// None may run long or grow large, which ctest's time limit would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tool_process.h"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Outcome;

void WriteText(const fs::path& path, const std::string& text) {
  test::WriteBytes(path, Bytes(text.begin(), text.end()));
}

std::string AssScript(const std::string& playRes, const std::string& events,
                      const std::string& moreStyles = "") {
  return "[Script Info]\nScriptType: v4.00+\n" + playRes +
         "\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
         "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
         "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
         "Encoding\nStyle: Default,DejaVu Sans,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,"
         "0,0,0,0,100,100,0,0,1,2,0,2,20,20,20,1\n" +
         moreStyles +
         "\n[Events]\nFormat: Layer, Start, End, "
         "Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" +
         events;
}

std::string SrtTime(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u,%03u", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// Events that start a second apart and stay a long time, so that each moment has more on
// screen than the one before.
std::string StaggeredOverlaps(uint32_t count) {
  std::string srt;
  for (uint32_t event = 0; event < count; ++event) {
    srt += std::to_string(event + 1) + "\n" + SrtTime(event * 1000) + " --> " +
           SrtTime(count * 1000 + 5000) + "\nLine " + std::to_string(event + 1) + "\n\n";
  }
  return srt;
}

struct HostileScript {
  const char* name;
  const char* file;
  std::string text;
  int status;
  // What stderr says after the place ("xsub: wide.srt:3: "), one line a message, and how many
  // lines it holds.
  const char* said;
  std::size_t lines;
};

const std::vector<HostileScript>& Scripts() {
  static const std::vector<HostileScript> scripts = {
      {"a script resolution of 1 x 1", "tiny.ass",
       AssScript("PlayResX: 1\nPlayResY: 1\n",
                 "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hello\n"),
       1,
       "the script's resolution 1 x 1 against a frame 1920 x 1080 makes one "
       "unit more than 64 pixels\n",
       1},
      // SubRip draws no size tags at all (they are left out with a note), so these come as ASS.
      {"a width scale of 100000 %", "wide.ass",
       AssScript("PlayResX: 1920\nPlayResY: 1080\n",
                 "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fscx100000}Wide\n"),
       1,
       "event 1, byte 568: a font size of 40 at a width scale of 100000 % asks for "
       "40000 pixels where 3840 is the most drawn in this frame\n",
       1},
      {"a font size of 100000", "big.ass",
       AssScript("PlayResX: 1920\nPlayResY: 1080\n",
                 "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fs100000}Big\n"),
       1,
       "event 1, byte 568: a font size of 100000 at a height scale of 100 % asks for "
       "100000 pixels where 2160 is the most drawn in this frame\n",
       1},
      {"a drawing of huge coordinates", "draw.ass",
       AssScript("PlayResX: 1920\nPlayResY: 1080\n",
                 "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\p1}m 0 0 l 9000000 0 "
                 "9000000 9000000\n"),
       1,
       "event 1, byte 568: a drawing 9e+06 pixels wide, reaching 9e+06 pixels from "
       "the origin, in a frame 1920 x 1080\n",
       1},
      {"a style of font size 100000 reached by \\r", "reset.ass",
       AssScript("PlayResX: 1920\nPlayResY: 1080\n",
                 "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\rHuge}Big\n",
                 "Style: Huge,DejaVu Sans,100000,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,"
                 "0,0,0,0,100,100,0,0,1,2,0,2,20,20,20,1\n"),
       1, "event 1, byte 682: a font size of 100000 at a height scale of 100 %", 1},
      {"a fade over 99:59:59", "fade.ass",
       AssScript("PlayResX: 1920\nPlayResY: 1080\n",
                 "Dialogue: 0,0:00:00.00,99:59:59.00,Default,,0,0,0,,{\\fad(500,500)}x\n"),
       // The ramps' frames are drawn, and the reducer says how it showed their partial alpha.
       0, "event 1: more colours than a packet's three", 1},
      {"an Effect field over 99:59:59", "effect.ass",
       AssScript("PlayResX: 1920\nPlayResY: 1080\n",
                 "Dialogue: 0,0:00:00.00,99:59:59.00,Default,,0,0,0,Anything,Still\n"),
       0, "", 0},
      {"a move over 99:59:59", "move.ass",
       AssScript("PlayResX: 1920\nPlayResY: 1080\n",
                 "Dialogue: 0,0:00:00.00,99:59:59.00,Default,,0,0,0,,{\\move(0,500,1900,500)}"
                 "Slow\n"),
       0,
       "1 events move or fade over more than 2500 frames and are drawn at fewer, the first "
       "event 1 (line 12)\n",
       2},
      {"2,000 staggered overlapping events", "crowd.srt", StaggeredOverlaps(2000), 0,
       "1968 events left out where more than 32 would be on screen at once, the first event "
       "33 (line ",
       1},
  };
  return scripts;
}

TEST(HostileScripts, AreRefusedInOneLineOrConvertedWithinTheCaps) {
  const test::ScratchDirectory dir;
  for (const HostileScript& script : Scripts()) {
    WriteText(dir / script.file, script.text);
    const Outcome run = test::RunTool(
        XSUB_TOOL_PATH, dir.path(),
        {"convert", script.file, "-o", "track", "--frame", "1920x1080", "--jobs", "2"});
    EXPECT_EQ(run.status, script.status) << script.name << ": " << run.err;
    EXPECT_EQ(run.err.rfind("xsub: ", 0), script.lines == 0 ? std::string::npos : 0u)
        << script.name << ": " << run.err;
    EXPECT_NE(run.err.find(script.said), std::string::npos) << script.name << ": " << run.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n')),
              script.lines)
        << script.name << ": " << run.err;
    EXPECT_EQ(fs::exists(dir / "track"), script.status == 0) << script.name;
    fs::remove_all(dir / "track");
  }
}

// With --keep-going a refused event is left out; where that leaves no packet, the run still
// fails, and says why: each refusal, then that nothing was written.
TEST(HostileScripts, SayWhyKeepGoingLeftNothingToWrite) {
  const test::ScratchDirectory dir;
  for (const HostileScript& script : Scripts()) {
    if (script.status == 0 || std::string(script.said).rfind("event 1", 0) != 0) continue;
    WriteText(dir / script.file, script.text);
    const Outcome run = test::RunTool(XSUB_TOOL_PATH, dir.path(),
                                      {"convert", script.file, "-o", "track", "--frame",
                                       "1920x1080", "--jobs", "2", "--keep-going"});
    EXPECT_EQ(run.status, 1) << script.name << ": " << run.err;
    const std::size_t why = run.err.find(std::string(script.file) + ":1");
    EXPECT_NE(run.err.find(script.said), std::string::npos) << script.name << ": " << run.err;
    const std::size_t nothing = run.err.find("the track holds no packet; nothing was written");
    EXPECT_NE(why, std::string::npos) << script.name << ": " << run.err;
    EXPECT_NE(nothing, std::string::npos) << script.name << ": " << run.err;
    EXPECT_LT(why, nothing) << script.name << ": " << run.err;
    EXPECT_FALSE(fs::exists(dir / "track")) << script.name;
  }
}

// Every file of a directory by name, with its bytes.
std::vector<std::pair<std::string, Bytes>> Contents(const fs::path& directory) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    files.emplace_back(entry.path().filename().string(), test::ReadBytes(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs of bottom lines that overlap, each stacked over those still shown and kept there while
// they leave, with gaps between the runs so that the jobs share them out.
std::string CollidingRuns() {
  std::string srt;
  uint32_t number = 1;
  for (uint32_t run = 0; run < 6; ++run) {
    for (uint32_t line = 0; line < 10; ++line, ++number) {
      const uint32_t startMs = run * 30000 + line * 800;
      srt += std::to_string(number) + "\n" + SrtTime(startMs) + " --> " +
             SrtTime(startMs + 1700 + line % 3 * 500) + "\nLine " + std::to_string(number) +
             (line % 4 == 0 ? "\nof two rows" : "") + "\n\n";
    }
  }
  return srt;
}

TEST(CollidingScripts, ConvertToTheSameFilesForOneThreeAndEightJobs) {
  const test::ScratchDirectory dir;
  WriteText(dir / "runs.srt", CollidingRuns());
  std::vector<std::pair<std::string, Bytes>> ofOneJob;
  for (const char* jobs : {"1", "3", "8"}) {
    const std::string out = std::string("track") + jobs;
    const Outcome run =
        test::RunTool(XSUB_TOOL_PATH, dir.path(),
                      {"convert", "runs.srt", "-o", out, "--frame", "1280x720", "--jobs", jobs});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::pair<std::string, Bytes>> files = Contents(dir / out);
    if (ofOneJob.empty()) ofOneJob = files;
    EXPECT_GT(files.size(), 60u);
    EXPECT_TRUE(files == ofOneJob) << jobs << " jobs";
  }
}

}  // namespace
}  // namespace xsub::tool
