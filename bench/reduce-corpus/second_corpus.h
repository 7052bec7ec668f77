// The second corpus of the reducer's benchmark (bench/reduce-corpus-second/): whole frames of
// one or more events, cropped to what is drawn as the tool crops them, in the styles where
// three colours are hardest to choose: blurred edges, small italic text, karaoke of two and
// three colours, thin outlines, shadows, half-transparent boxes, coloured signs over dialogue
// and CJK.
#ifndef XSUB_BENCH_REDUCE_CORPUS_SECOND_CORPUS_H_
#define XSUB_BENCH_REDUCE_CORPUS_SECOND_CORPUS_H_

#include <vector>

namespace xsub::bench {

// Styles and Dialogue lines are given whole, after their "Style: " and "Dialogue: " heads.
struct Frame {
  const char* name;
  int width;
  int height;
  std::vector<const char*> styles;
  std::vector<const char*> events;
  int timeMs;
};

// Colours are &HAABBGGRR, alpha 00 opaque. Fields: Name, Fontname, Fontsize, PrimaryColour,
// SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX,
// ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV,
// Encoding.
inline const std::vector<Frame>& SecondCorpus() {
  static const std::vector<Frame> frames = {
      {"hd_blur2_outline2",
       1920,
       1080,
       {"D,DejaVu Sans,56,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,{\\blur2}The lights went out one street at a time."},
       1000},
      {"hd_be4_yellow",
       1920,
       1080,
       {"D,DejaVu Sans,56,&H0000E0FF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,3,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,{\\be4}Mind the gap between the boats."},
       1000},
      {"hd_blur6_blue_glow",
       1920,
       1080,
       {"D,DejaVu Sans,60,&H00FFFFFF,&H000000FF,&H00FF8020,&H00000000,0,0,0,0,100,100,0,0,1,5,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,{\\blur6}A cold light over the harbour"},
       1000},
      {"sd_blur1_italic_22px",
       720,
       480,
       {"D,DejaVu Sans,22,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,1,0,0,100,100,0,0,1,1.5,"
        "0,2,10,10,16,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,{\\blur1}I never said I would wait for you."},
       1000},
      {"sd_italic_18px",
       720,
       480,
       {"D,DejaVu Sans,18,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,1,0,0,100,100,0,0,1,1,0,"
        "2,10,10,16,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,(whispering) Don't turn around, they're watching."},
       1000},
      {"sd_italic_16px_yellow_shadow",
       720,
       480,
       {"D,DejaVu Sans,16,&H0000FFFF,&H000000FF,&H00000000,&H80000000,0,1,0,0,100,100,0,0,1,1,1,"
        "2,10,10,16,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,[radio] Unit nine, report to the east gate."},
       1000},
      {"hd_italic_30px",
       1920,
       1080,
       {"D,DejaVu Sans,30,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,1,0,0,100,100,0,0,1,1.5,"
        "0,2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,Somewhere a dog barked, and then the night was "
        "quiet again."},
       1000},
      {"hd_italic_36px_shadow",
       1920,
       1080,
       {"D,DejaVu Sans,36,&H00F0F0F0,&H000000FF,&H00101010,&H80000000,0,1,0,0,100,100,0,0,1,2,2,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,You kept the letters?\\NEvery one of them."},
       1000},
      {"hd_karaoke_two_early",
       1920,
       1080,
       {"K,DejaVu Sans,56,&H0000A5FF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,3,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:06.00,K,,0,0,0,,{\\k60}Fly {\\k60}me {\\k60}away {\\k60}to {\\k60}the "
        "{\\k60}silver {\\k60}sea"},
       700},
      {"hd_karaoke_two_late",
       1920,
       1080,
       {"K,DejaVu Sans,56,&H00FF60C0,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,3,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:06.00,K,,0,0,0,,{\\k60}Fly {\\k60}me {\\k60}away {\\k60}to {\\k60}the "
        "{\\k60}silver {\\k60}sea"},
       3700},
      {"hd_karaoke_three_colours",
       1920,
       1080,
       {"K,DejaVu Sans,56,&H003070FF,&H00FFFFFF,&H00602000,&H00000000,0,0,0,0,100,100,0,0,1,3,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:06.00,K,,0,0,0,,{\\k50}Hold {\\k50}on {\\k50}to {\\k50}the "
        "{\\k50}morning {\\k50}light"},
       1600},
      {"hd_karaoke_kf_sweep_shadow",
       1920,
       1080,
       {"K,DejaVu Sans,56,&H0000FFFF,&H00FFC080,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,3,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:06.00,K,,0,0,0,,{\\kf120}Dancing {\\kf120}under {\\kf120}paper "
        "{\\kf120}moons"},
       1900},
      {"sd_karaoke_two_colours",
       720,
       480,
       {"K,DejaVu Sans,24,&H0000D0FF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1.5,"
        "0,2,10,10,16,1"},
       {"0,0:00:00.00,0:00:06.00,K,,0,0,0,,{\\k50}Shine {\\k50}on, {\\k50}shine {\\k50}on, "
        "{\\k50}harvest {\\k50}moon"},
       1300},
      {"hd_thin_outline1",
       1920,
       1080,
       {"D,DejaVu Sans,48,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,Thin borders fray first when colours run short."},
       1000},
      {"hd_thin_outline05_yellow",
       1920,
       1080,
       {"D,DejaVu Sans,44,&H0000F0FF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0.6,"
        "0,2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,We leave at dawn, with or without the captain."},
       1000},
      {"sd_thin_outline05_20px",
       720,
       480,
       {"D,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00202020,&H00000000,0,0,0,0,100,100,0,0,1,0.5,"
        "0,2,10,10,16,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,Nobody leaves this room until I say so."},
       1000},
      {"hd_long_shadow",
       1920,
       1080,
       {"D,DejaVu Sans,56,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,6,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,The shadows were longer than they should have been."},
       1000},
      {"hd_cyan_blue_shadow",
       1920,
       1080,
       {"D,DejaVu Sans,56,&H00FFFF40,&H000000FF,&H00000000,&H99A02000,0,0,0,0,100,100,0,0,1,2,4,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,Signal lost. Trying again in ten seconds."},
       1000},
      {"hd_box_40",
       1920,
       1080,
       {"D,DejaVu Sans,52,&H00FFFFFF,&H000000FF,&H99000000,&H99000000,0,0,0,0,100,100,0,0,3,8,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,Part two: what the river kept"},
       1000},
      {"hd_box_70_yellow",
       1920,
       1080,
       {"D,DejaVu Sans,52,&H0000E8FF,&H000000FF,&H4D402010,&H4D402010,0,0,0,0,100,100,0,0,3,10,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,Three days earlier\\NNorthern border"},
       1000},
      {"sd_box_half",
       720,
       480,
       {"D,DejaVu Sans,22,&H00FFFFFF,&H000000FF,&H80303030,&H80303030,0,0,0,0,100,100,0,0,3,5,0,"
        "2,10,10,16,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,The next morning, at the station"},
       1000},
      {"hd_yellow_sign_over_dialogue",
       1920,
       1080,
       {"D,DejaVu Sans,52,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,2,"
        "2,40,40,50,1",
        "Sign,DejaVu Sans,44,&H0000D8FF,&H000000FF,&H00202020,&H00000000,1,0,0,0,100,100,0,0,1,2,"
        "0,7,40,40,40,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,Is this where she used to work?",
        "0,0:00:00.00,0:00:05.00,Sign,,0,0,0,,{\\pos(1200,760)}PHARMACY"},
       1000},
      {"hd_red_sign_over_two_lines",
       1920,
       1080,
       {"D,DejaVu Sans,48,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,"
        "2,40,40,50,1",
        "Sign,DejaVu Sans,40,&H002020E0,&H000000FF,&H00FFFFFF,&H00000000,1,0,0,0,100,100,0,0,1,2,"
        "0,7,40,40,40,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,We have to go back.\\NThe door was open when we left.",
        "0,0:00:00.00,0:00:05.00,Sign,,0,0,0,,{\\pos(300,700)\\frz8}NO ENTRY"},
       1000},
      {"hd_cjk_40px",
       1920,
       1080,
       {"D,WenQuanYi Micro Hei,40,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,"
        "0,1,2,0,2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,\xe4\xbd\xa0\xe6\x98\xa8\xe5\xa4\xa9\xe5\x8e\xbb\xe5"
        "\x93\xaa\xe9\x87\x8c\xe4\xba\x86\xef\xbc\x9f\xe6\x88\x91\xe4\xb8\x80\xe7\x9b\xb4\xe5"
        "\x9c\xa8\xe7\xad\x89\xe4\xbd\xa0\xe3\x80\x82"},
       1000},
      {"hd_cjk_yellow_shadow",
       1920,
       1080,
       {"D,WenQuanYi Micro Hei,56,&H0000E8FF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,"
        "0,1,3,3,2,40,40,50,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,\xe6\x98\x8e\xe5\xa4\xa9\xe8\xa7\x81\xef\xbc\x8c\xe5"
        "\x88\xab\xe8\xbf\x9f\xe5\x88\xb0\xe3\x80\x82"},
       1000},
      {"hd_half_faded_line",
       1920,
       1080,
       {"D,DejaVu Sans,56,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,3,0,"
        "2,40,40,50,1"},
       {"0,0:00:00.00,0:00:02.00,D,,0,0,0,,{\\fad(800,0)}And then there was only the sea."},
       400},
      {"uhd_italic_blur_shadow",
       3840,
       2160,
       {"D,DejaVu Sans,112,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,1,0,0,100,100,0,0,1,4,4,"
        "2,80,80,100,1"},
       {"0,0:00:00.00,0:00:05.00,D,,0,0,0,,{\\blur3}The last train leaves at midnight."},
       1000},
  };
  return frames;
}

}  // namespace xsub::bench

#endif  // XSUB_BENCH_REDUCE_CORPUS_SECOND_CORPUS_H_
