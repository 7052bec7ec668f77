// Renders the reducer's corpus: subtitle lines as a player's text renderer draws them, composited
// into straight-alpha RGBA and written as PNGs. The fonts are read from the files named on the
// command line (see README.md for the packages they come from), never looked up on the system,
// so the same fonts and the same libass give the same pixels.
//
//   generate_corpus LATIN_FONT CJK_FONT OUTPUT_DIR
//   generate_corpus --second-corpus LATIN_FONT CJK_FONT OUTPUT_DIR
//   generate_corpus --rule-cases LATIN_FONT OUTPUT_DIR
//
// The second form writes the benchmark's second corpus (bench/reduce-corpus-second/, the list
// in second_corpus.h), the third the reducer tests' fixtures (tests/reduce/fixtures/): whole
// frames of one or more events, cropped to what is drawn.
#include <ass/ass.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "second_corpus.h"

namespace {

using xsub::bench::Frame;

struct Render {
  const char* name;
  int width;
  int height;
  // The style's fields from Fontname to Encoding, as in a script's "Style:" line.
  const char* style;
  const char* text;  // null for the gradient line, which GradientText makes
  int timeMs;
};

// Text whose fill steps from pale blue to deep orange letter by letter, the way a gradient fill
// is drawn with one colour a character.
std::string GradientText() {
  const std::string line = "Every letter a little warmer than the last";
  std::string text;
  const int last = static_cast<int>(line.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    const int red = 150 + (255 - 150) * i / last;
    const int green = 200 + (90 - 200) * i / last;
    const int blue = 255 + (20 - 255) * i / last;
    char tag[32];
    std::snprintf(tag, sizeof tag, "{\\1c&H%02X%02X%02X&}", blue, green, red);
    text += tag;
    text += line[static_cast<std::size_t>(i)];
  }
  return text;
}

// Colours are &HAABBGGRR, alpha 00 opaque. Fields: Fontname, Fontsize, PrimaryColour,
// SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY,
// Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding.
const Render kRenders[] = {
    {"sd_white_outline1_20px", 720, 48,
     "DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,"
     "10,12,1",
     "Where were you last night, Tom?", 0},
    {"sd_yellow_outline2_shadow_20px", 720, 48,
     "DejaVu Sans,20,&H0000FFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,2,2,10,"
     "10,12,1",
     "I told you, I was at the station.", 0},
    {"hd_white_outline2", 1920, 200,
     "DejaVu Sans,64,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,40,"
     "40,60,1",
     "The river rose all night and by morning", 0},
    {"hd_white_outline4_shadow", 1920, 200,
     "DejaVu Sans,64,&H00FFFFFF,&H000000FF,&H00101010,&H80000000,0,0,0,0,100,100,0,0,1,4,4,2,40,"
     "40,60,1",
     "nobody could reach the old bridge anymore.", 0},
    {"hd_yellow_outline3_shadow", 1920, 200,
     "DejaVu Sans,64,&H0000E8FF,&H000000FF,&H00000000,&H60000000,0,0,0,0,100,100,0,0,1,3,3,2,40,"
     "40,60,1",
     "Keep the lanterns low and follow me.", 0},
    {"hd_white_blur", 1920, 200,
     "DejaVu Sans,64,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,3,0,2,40,"
     "40,60,1",
     "{\\blur4}Somewhere far away, a bell was ringing.", 0},
    {"hd_gradient_fill", 1920, 200,
     "DejaVu Sans,64,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,40,"
     "40,60,1",
     nullptr, 0},
    {"hd_karaoke_two_colours", 1920, 200,
     "DejaVu Sans,64,&H0000D0FF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,3,0,2,40,"
     "40,60,1",
     "{\\k80}Shine {\\k80}on, {\\k80}shine {\\k80}on, {\\k80}harvest {\\k80}moon", 2000},
    {"hd_cjk", 1920, 200,
     "WenQuanYi Micro Hei,64,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
     "3,0,2,40,40,60,1",
     "\xe4\xbb\x8a\xe5\xa4\xa9\xe6\x99\x9a\xe4\xb8\x8a\xe6\x88\x91\xe4\xbb\xac\xe5\x8e\xbb\xe7"
     "\x9c\x8b\xe7\x94\xb5\xe5\xbd\xb1\xe5\x90\xa7\xe3\x80\x82",
     0},
    {"hd_half_transparent_box", 1920, 200,
     "DejaVu Sans,60,&H00FFFFFF,&H000000FF,&H80202020,&H80202020,0,0,0,0,100,100,0,0,3,10,0,2,"
     "40,40,60,1",
     "Chapter three: the long way home", 0},
    {"uhd_white_outline4_shadow", 3840, 360,
     "DejaVu Sans,128,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,4,3,2,"
     "80,80,100,1",
     "Large text for a 4K picture, sharp and clear", 0},
};

// Frames of several events in styles of their own, each a case the reducer's rules were written
// for.
const Frame kRuleCases[] = {
    // A line fading in, a step of it at 32 % opacity, where its values lie nearer to showing
    // nothing than to any colour, or only a little farther.
    {"faint_fade_step",
     960,
     540,
     {"Default,DejaVu Sans,36,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
      "2,0,2,20,20,24,1"},
     {"0,0:00:00.00,0:00:03.00,Default,,0,0,0,,{\\fad(200,200)}Nobody saw the train leave."},
     64},
    // A yellow sign where it stands, over a karaoke line half sung (white) and half not (blue);
    // the sign's outline a dark grey, the karaoke's black.
    {"sign_over_karaoke",
     960,
     540,
     {"Karaoke,DejaVu Sans,36,&H00FFFFFF,&H00FF9A00,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
      "2,0,2,20,20,24,1",
      "Sign,DejaVu Sans,30,&H0000D8FF,&H000000FF,&H00101010,&H00000000,0,0,0,0,100,100,0,0,1,2,"
      "0,7,20,20,20,1"},
     {"0,0:00:00.00,0:00:05.00,Karaoke,,0,0,0,,{\\k50}Shine {\\k50}on, {\\k50}shine "
      "{\\k50}on, {\\k50}har{\\k50}vest {\\k50}moon",
      "0,0:00:00.00,0:00:05.00,Sign,,0,0,0,,{\\pos(600,60)}NORTH GATE"},
     2300},
    // The same early in the song: less of the line sung (white) than not (blue).
    {"sign_over_karaoke_early",
     960,
     540,
     {"Karaoke,DejaVu Sans,36,&H00FFFFFF,&H00FF9A00,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
      "2,0,2,20,20,24,1",
      "Sign,DejaVu Sans,30,&H0000D8FF,&H000000FF,&H00101010,&H00000000,0,0,0,0,100,100,0,0,1,2,"
      "0,7,20,20,20,1"},
     {"0,0:00:00.00,0:00:05.00,Karaoke,,0,0,0,,{\\k50}Shine {\\k50}on, {\\k50}shine "
      "{\\k50}on, {\\k50}har{\\k50}vest {\\k50}moon",
      "0,0:00:00.00,0:00:05.00,Sign,,0,0,0,,{\\pos(600,60)}NORTH GATE"},
     1200},
    // Two lines in white and #F0F0F0 under a karaoke line, whose last syllable, unsung, is
    // blue.
    {"near_whites_and_karaoke",
     960,
     540,
     {"White,DejaVu Sans,32,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,"
      "0,2,20,20,24,1",
      "Grey,DejaVu Sans,32,&H00F0F0F0,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,"
      "0,2,20,20,24,1",
      "Karaoke,DejaVu Sans,32,&H00FFFFFF,&H00FF9A00,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
      "2,0,8,20,20,24,1"},
     {"0,0:00:00.00,0:00:05.00,White,,0,0,0,,Did you hear that?",
      "0,0:00:00.00,0:00:05.00,Grey,,0,0,0,,Only the wind in the old chimney, nothing more.",
      "0,0:00:00.00,0:00:05.00,Karaoke,,0,0,0,,{\\k50}Shine {\\k50}on, {\\k50}shine "
      "{\\k50}on, {\\k50}har{\\k50}vest {\\k50}moon"},
     2800},
    // A red line and a green one, each with a white border and a half-transparent black shadow.
    {"red_green_shadows",
     960,
     540,
     {"Red,DejaVu Sans,36,&H000000FF,&H000000FF,&H00FFFFFF,&H80000000,0,0,0,0,100,100,0,0,1,2,3,"
      "2,20,20,24,1",
      "Green,DejaVu Sans,36,&H0000FF00,&H000000FF,&H00FFFFFF,&H80000000,0,0,0,0,100,100,0,0,1,2,"
      "3,2,20,20,24,1"},
     {"0,0:00:00.00,0:00:05.00,Red,,0,0,0,,Stop right there!",
      "0,0:00:00.00,0:00:05.00,Green,,0,0,0,,Go, go, go!"},
     500},
    // Two lines in yellows a viewer cannot tell apart, #FFFF00 and #FFFA00, above a red one:
    // one entry holds both yellows, the red and the outline keep theirs.
    {"near_yellows_and_red",
     1280,
     720,
     {"Yellow,DejaVu Sans,44,&H0000FFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
      "3,0,2,20,20,24,1",
      "Yellowish,DejaVu Sans,44,&H0000FAFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
      "1,3,0,2,20,20,24,1",
      "Red,DejaVu Sans,44,&H000000FF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,3,0,"
      "2,20,20,150,1"},
     {"0,0:00:00.00,0:00:05.00,Yellow,,0,0,0,,The yellow one speaks first,",
      "0,0:00:00.00,0:00:05.00,Yellowish,,0,0,0,,and the other yellow one answers.",
      "0,0:00:00.00,0:00:05.00,Red,,0,0,0,,[ALARM]"},
     1000},
    // A small yellow sign with a thin dark grey outline over a karaoke line, in a PAL frame:
    // the sign's strokes are thin, and the blends along its outline start left of its fill.
    {"small_sign_over_karaoke",
     720,
     576,
     {"Karaoke,DejaVu Sans,28,&H00FFFFFF,&H00FF9A00,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
      "2,0,2,20,20,20,1",
      "Sign,DejaVu Sans,22,&H0000D8FF,&H000000FF,&H00101010,&H00000000,0,0,0,0,100,100,0,0,1,1,"
      "0,7,20,20,20,1"},
     {"0,0:00:00.00,0:00:03.00,Karaoke,,0,0,0,,{\\k40}Shine {\\k40}on, {\\k40}shine "
      "{\\k40}on, {\\k40}har{\\k40}vest {\\k40}moon",
      "0,0:00:00.00,0:00:03.00,Sign,,0,0,0,,{\\pos(300,40)}NORTH GATE"},
     0},
    // Two lines fading in at once in a PAL frame, a white one faster than a pale blue italic one
    // of its own opacity (62 %): a step where both are faint, the blue fainter still.
    {"two_faint_lines",
     720,
     576,
     {"White,DejaVu Sans,28,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,"
      "0,2,20,20,20,1",
      "Whisper,DejaVu Sans,24,&H60FFC080,&H000000FF,&H60000000,&H00000000,0,1,0,0,100,100,0,0,1,"
      "1,0,5,20,20,20,1"},
     {"0,0:00:00.00,0:00:01.80,White,,0,0,0,,{\\fade(255,32,0,0,300,1400,1800)}She never "
      "answered the letter.",
      "0,0:00:00.00,0:00:01.80,Whisper,,0,0,0,,{\\fad(500,500)}(whispering)"},
     120},
    // Three lines of three fills, white, yellow and red, each with a black outline: the fills
    // take the three entries, and the outlines have none of their own.
    {"three_fills_black_outlines",
     960,
     540,
     {"White,DejaVu Sans,36,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,"
      "0,2,20,20,24,1",
      "Yellow,DejaVu Sans,36,&H0000FFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,"
      "2,0,2,20,20,80,1",
      "Red,DejaVu Sans,30,&H003020E0,&H000000FF,&H00000000,&H00000000,1,0,0,0,100,100,0,0,1,2,0,"
      "8,20,20,20,1"},
     {"0,0:00:00.00,0:00:05.00,White,,0,0,0,,Who left the gate open?",
      "0,0:00:00.00,0:00:05.00,Yellow,,0,0,0,,Not me, I was asleep.",
      "0,0:00:00.00,0:00:05.00,Red,,0,0,0,,[DOGS BARKING]"},
     1000},
    // A white line with a black outline over a grey shadow at 70 %, a red line with a white
    // border over a blue shadow, a green one over a dark red shadow, in a PAL frame: the grey
    // and the dark red lie as near to mixes of the text's inks as soft edges do.
    {"shadows_like_mixes",
     720,
     576,
     {"White,DejaVu Sans,28,&H00FFFFFF,&H000000FF,&H00000000,&H4C808080,0,0,0,0,100,100,0,0,1,2,3,"
      "2,20,20,60,1",
      "Red,DejaVu Sans,28,&H000000FF,&H000000FF,&H00FFFFFF,&H80FF0000,0,0,0,0,100,100,0,0,1,2,2,2,"
      "20,20,20,1",
      "Green,DejaVu Sans,28,&H0000FF00,&H000000FF,&H00000000,&H600000C0,0,0,0,0,100,100,0,0,1,2,2,"
      "8,20,20,20,1"},
     {"0,0:00:00.00,0:00:05.00,White,,0,0,0,,White over a grey shadow",
      "0,0:00:00.00,0:00:05.00,Red,,0,0,0,,Red with a blue shadow",
      "0,0:00:00.00,0:00:05.00,Green,,0,0,0,,Green with a red one"},
     1000},
    // A cyan sign at the top left whose rows reach from a green line at the top to a yellow one
    // boxed below it: the sign joins their rows into one band, and the two lines, one above the
    // other, are two lines for all that.
    {"sign_beside_two_lines",
     960,
     540,
     {"Green,DejaVu Sans,35,&H0000FF00,&H000000FF,&H00000000,&H600000C0,0,0,0,0,100,100,0,0,1,2,"
      "3,8,20,20,25,1",
      "YellowBox,DejaVu Sans,30,&H0000FFFF,&H000000FF,&HB3000000,&HB3000000,1,0,0,0,100,100,0,0,"
      "3,5,0,8,20,20,88,1",
      "Cyan,DejaVu Sans,30,&H00FFFF00,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,"
      "3,7,20,20,20,1"},
     {"0,0:00:00.00,0:00:05.00,YellowBox,,0,0,0,,Yellow in a dark box",
      "0,0:00:00.00,0:00:05.00,Green,,0,0,0,,Green with a red one",
      "0,0:00:00.00,0:00:05.00,Cyan,,0,0,0,,{\\pos(50,50)}Cyan sign"},
     1000},
    // A karaoke line of \\ko syllables (the unsung ones without an outline), its first syllable
    // sung in yellow, under a sign in a yellow a viewer tells apart: the navy outline around the
    // sung syllable starts left of it, and is no fill.
    {"outlined_syllable_under_sign",
     960,
     540,
     {"Karaoke,DejaVu Sans,48,&H0000FFFF,&H003030FF,&H00400000,&H00000000,1,0,0,0,100,100,0,0,1,"
      "3,0,2,20,20,40,1",
      "Sign,DejaVu Sans,30,&H0000D8FF,&H000000FF,&H00101010,&H00000000,0,0,0,0,100,100,0,0,1,2,"
      "0,7,20,20,20,1"},
     {"0,0:00:00.00,0:00:03.00,Karaoke,,0,0,0,,{\\ko40}Three {\\ko40}colours {\\k40}in {\\k40}a "
      "{\\ko40}row",
      "0,0:00:00.00,0:00:03.00,Sign,,0,0,0,,{\\pos(520,60)}PLATFORM 9"},
     200},
    // A yellow line in brackets with a thin dark outline above a white one, in a PAL frame: the
    // bracket is too thin to hold any yellow, and its dark blend lies inside the yellow's box.
    {"bracketed_yellow_line",
     720,
     576,
     {"White,DejaVu Sans,28,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,"
      "0,2,20,20,20,1",
      "Yellow,DejaVu Sans,26,&H0000FFFF,&H000000FF,&H00101010,&H80000000,0,0,0,0,100,100,0,0,1,1,"
      "1,8,20,20,20,1"},
     {"0,0:00:00.00,0:00:05.00,White,,0,0,0,,Slowly the lights went down.",
      "0,0:00:00.00,0:00:05.00,Yellow,,0,0,0,,{\\alpha&H14&}[distant thunder]"},
     1000},
    // A white line whose fill is at 75 % (\1a&H40&) inside its opaque black outline, below a
    // yellow line fading in (at 67 %): the fill is still the line's fill, however translucent,
    // and no box.
    {"translucent_fill_under_yellow",
     960,
     540,
     {"White,DejaVu Sans,36,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,"
      "0,2,20,20,25,1",
      "Yellow,DejaVu Sans,33,&H0000FFFF,&H000000FF,&H00101010,&H80000000,0,0,0,0,100,100,0,0,1,2,"
      "1,8,20,20,25,1"},
     {"0,0:00:00.00,0:00:05.00,Yellow,,0,0,0,,{\\alpha&H55&}Look, over the hill!",
      "0,0:00:00.00,0:00:05.00,White,,0,0,0,,{\\1a&H40&}Quiet now."},
     1000},
    // A karaoke line not yet sung (blue), a cyan sign and a red one with a white outline: the
    // three fills take the three entries, and the white outline has none of its own.
    {"white_outline_without_entry",
     960,
     540,
     {"Kara,DejaVu Sans,36,&H00FFFFFF,&H00FF9A00,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,"
      "2,20,20,25,1",
      "Cyan,DejaVu Sans,30,&H00FFFF00,&H000000FF,&H00000000,&H00000000,1,0,0,0,100,100,0,0,1,2,0,"
      "7,20,20,20,1",
      "Red,DejaVu Sans,30,&H003020E0,&H000000FF,&H00FFFFFF,&H00000000,1,0,0,0,100,100,0,0,1,2,0,"
      "9,20,20,20,1"},
     {"0,0:00:00.00,0:00:05.00,Kara,,0,0,0,,{\\kf50}Up {\\kf50}in {\\kf50}the {\\kf50}air",
      "0,0:00:00.00,0:00:05.00,Cyan,,0,0,0,,{\\pos(50,40)}Cafe Aurora",
      "0,0:00:00.00,0:00:05.00,Red,,0,0,0,,{\\an7\\pos(620,150)}CLOSED"},
     0},
};

std::string ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

constexpr const char* kStyleFormat =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
constexpr const char* kEventFormat =
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::string Script(int width, int height, const std::vector<std::string>& styles,
                   const std::vector<std::string>& events) {
  std::string script = "[Script Info]\nScriptType: v4.00+\nPlayResX: " + std::to_string(width) +
                       "\nPlayResY: " + std::to_string(height) +
                       "\nScaledBorderAndShadow: yes\nWrapStyle: 2\n\n[V4+ Styles]\n" +
                       kStyleFormat;
  for (const std::string& style : styles) script += "Style: " + style + "\n";
  script += std::string("\n[Events]\n") + kEventFormat;
  for (const std::string& event : events) script += "Dialogue: " + event + "\n";
  return script;
}

std::string Script(const Render& render) {
  return Script(render.width, render.height, {std::string("Default,") + render.style},
                {"0,0:00:00.00,0:00:10.00,Default,,0,0,0,," +
                 (render.text != nullptr ? std::string(render.text) : GradientText())});
}

std::string Script(const Frame& rule) {
  return Script(rule.width, rule.height, {rule.styles.begin(), rule.styles.end()},
                {rule.events.begin(), rule.events.end()});
}

// Draws each of libass's coverage bitmaps over the canvas with the "over" operator on straight
// alpha, the way a player blends them into the picture.
void Composite(const ASS_Image* image, int width, int height, std::vector<uint8_t>& canvas) {
  for (; image != nullptr; image = image->next) {
    const double colorAlpha = (255 - (image->color & 0xFF)) / 255.0;
    const double source[3] = {static_cast<double>(image->color >> 24),
                              static_cast<double>((image->color >> 16) & 0xFF),
                              static_cast<double>((image->color >> 8) & 0xFF)};
    for (int y = 0; y < image->h; ++y) {
      const int canvasY = image->dst_y + y;
      if (canvasY < 0 || canvasY >= height) continue;
      for (int x = 0; x < image->w; ++x) {
        const int canvasX = image->dst_x + x;
        if (canvasX < 0 || canvasX >= width) continue;
        const double alpha = image->bitmap[y * image->stride + x] / 255.0 * colorAlpha;
        if (alpha <= 0) continue;
        uint8_t* const pixel = &canvas[(static_cast<std::size_t>(canvasY) * width + canvasX) * 4];
        const double below = pixel[3] / 255.0;
        const double out = alpha + below * (1 - alpha);
        for (int c = 0; c < 3; ++c) {
          const double value = (source[c] * alpha + pixel[c] * below * (1 - alpha)) / out;
          pixel[c] = static_cast<uint8_t>(std::lround(value));
        }
        pixel[3] = static_cast<uint8_t>(std::lround(out * 255));
      }
    }
  }
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// The canvas cut to the rows and columns that hold a pixel of alpha above 0, in place.
void Crop(std::vector<uint8_t>& canvas, int& width, int& height) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (canvas[(static_cast<std::size_t>(y) * width + x) * 4 + 3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return;
  std::vector<uint8_t> cropped;
  for (int y = top; y <= bottom; ++y) {
    const auto row = canvas.begin() + (static_cast<std::ptrdiff_t>(y) * width + left) * 4;
    cropped.insert(cropped.end(), row, row + (right - left + 1) * 4);
  }
  canvas = std::move(cropped);
  width = right - left + 1;
  height = bottom - top + 1;
}

// Renders script at timeMs into a straight-alpha canvas of width x height, cropped when asked,
// and writes it to path.
bool RenderToPng(ASS_Library* library, const std::string& script, int width, int height, int timeMs,
                 bool crop, const std::string& path) {
  ASS_Renderer* const renderer = ass_renderer_init(library);
  ass_set_frame_size(renderer, width, height);
  ass_set_storage_size(renderer, width, height);
  ass_set_fonts(renderer, nullptr, "DejaVu Sans", ASS_FONTPROVIDER_NONE, nullptr, 0);
  std::string text = script;
  ASS_Track* const track = ass_read_memory(library, text.data(), text.size(), nullptr);
  int changed = 0;
  const ASS_Image* const images = ass_render_frame(renderer, track, timeMs, &changed);
  std::vector<uint8_t> canvas(static_cast<std::size_t>(width) * height * 4, 0);
  Composite(images, width, height, canvas);
  ass_free_track(track);
  ass_renderer_done(renderer);
  if (crop) Crop(canvas, width, height);
  if (WritePng(path, width, height, canvas)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool ruleCases = argc == 4 && mode == "--rule-cases";
  const bool second = argc == 5 && mode == "--second-corpus";
  if (!ruleCases && !second && (argc != 4 || mode.substr(0, 2) == "--")) {
    std::fprintf(stderr,
                 "usage: %s LATIN_FONT CJK_FONT OUTPUT_DIR\n"
                 "       %s --second-corpus LATIN_FONT CJK_FONT OUTPUT_DIR\n"
                 "       %s --rule-cases LATIN_FONT OUTPUT_DIR\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  const int first = ruleCases || second ? 2 : 1;
  const std::string latin = ReadFile(argv[first]);
  const std::string cjk = ruleCases ? std::string("-") : ReadFile(argv[first + 1]);
  if (latin.empty() || cjk.empty()) {
    std::fprintf(stderr, "cannot read the fonts\n");
    return 1;
  }
  ASS_Library* const library = ass_library_init();
  ass_add_font(library, "latin", latin.data(), static_cast<int>(latin.size()));
  if (!ruleCases) ass_add_font(library, "cjk", cjk.data(), static_cast<int>(cjk.size()));
  const std::string directory = std::string(argv[argc - 1]) + "/";
  bool written = true;
  if (ruleCases || second) {
    for (const Frame& frame : ruleCases
                                  ? std::vector<Frame>(std::begin(kRuleCases), std::end(kRuleCases))
                                  : xsub::bench::SecondCorpus()) {
      written &= RenderToPng(library, Script(frame), frame.width, frame.height, frame.timeMs, true,
                             directory + frame.name + ".png");
    }
  } else {
    for (const Render& render : kRenders) {
      written &= RenderToPng(library, Script(render), render.width, render.height, render.timeMs,
                             false, directory + render.name + ".png");
    }
  }
  ass_library_done(library);
  return written ? 0 : 1;
}
