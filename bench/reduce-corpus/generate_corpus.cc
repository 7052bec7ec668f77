// Renders the reducer's corpus: subtitle lines as a player's text renderer draws them, composited
// into straight-alpha RGBA and written as PNGs. The fonts are read from the files named on the
// command line (see README.md for the packages they come from), never looked up on the system,
// so the same fonts and the same libass give the same pixels.
//
//   generate_corpus LATIN_FONT CJK_FONT OUTPUT_DIR
#include <ass/ass.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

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

std::string ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string Script(const Render& render) {
  return "[Script Info]\nScriptType: v4.00+\nPlayResX: " + std::to_string(render.width) +
         "\nPlayResY: " + std::to_string(render.height) +
         "\nScaledBorderAndShadow: yes\nWrapStyle: 2\n\n[V4+ Styles]\nFormat: Name, Fontname, "
         "Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
         "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
         "Alignment, MarginL, MarginR, MarginV, Encoding\nStyle: Default," +
         render.style +
         "\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
         "Effect, Text\nDialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,," +
         (render.text != nullptr ? std::string(render.text) : GradientText()) + "\n";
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LATIN_FONT CJK_FONT OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string latin = ReadFile(argv[1]);
  const std::string cjk = ReadFile(argv[2]);
  if (latin.empty() || cjk.empty()) {
    std::fprintf(stderr, "cannot read the fonts\n");
    return 1;
  }
  ASS_Library* const library = ass_library_init();
  ass_add_font(library, "latin", latin.data(), static_cast<int>(latin.size()));
  ass_add_font(library, "cjk", cjk.data(), static_cast<int>(cjk.size()));
  int status = 0;
  for (const Render& render : kRenders) {
    ASS_Renderer* const renderer = ass_renderer_init(library);
    ass_set_frame_size(renderer, render.width, render.height);
    ass_set_storage_size(renderer, render.width, render.height);
    ass_set_fonts(renderer, nullptr, "DejaVu Sans", ASS_FONTPROVIDER_NONE, nullptr, 0);
    std::string script = Script(render);
    ASS_Track* const track = ass_read_memory(library, script.data(), script.size(), nullptr);
    int changed = 0;
    const ASS_Image* const images = ass_render_frame(renderer, track, render.timeMs, &changed);
    std::vector<uint8_t> canvas(static_cast<std::size_t>(render.width) * render.height * 4, 0);
    Composite(images, render.width, render.height, canvas);
    const std::string path = std::string(argv[3]) + "/" + render.name + ".png";
    if (!WritePng(path, render.width, render.height, canvas)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      status = 1;
    }
    ass_free_track(track);
    ass_renderer_done(renderer);
  }
  ass_library_done(library);
  return status;
}
