// libass's whole process for one script, the floor a one-event conversion is set beside in
// bench/faces_bench.py: start the library and a renderer with the system's fonts, read the
// script, draw the middle of each event into the frame, and end.
// Usage: libass_one_event SCRIPT.ass WIDTH HEIGHT
#include <ass/ass.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SCRIPT.ass WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  ASS_Library* const library = ass_library_init();
  ASS_Renderer* const renderer = library ? ass_renderer_init(library) : nullptr;
  if (renderer == nullptr) return 1;
  ass_set_frame_size(renderer, std::atoi(argv[2]), std::atoi(argv[3]));
  ass_set_fonts(renderer, nullptr, "DejaVu Sans", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
  ASS_Track* const track = ass_read_file(library, argv[1], nullptr);
  if (track == nullptr) return 1;
  long long covered = 0;
  for (int i = 0; i < track->n_events; ++i) {
    const ASS_Event& event = track->events[i];
    for (ASS_Image* image =
             ass_render_frame(renderer, track, event.Start + event.Duration / 2, nullptr);
         image != nullptr; image = image->next) {
      covered += static_cast<long long>(image->w) * image->h;
    }
  }
  ass_free_track(track);
  ass_renderer_done(renderer);
  ass_library_done(library);
  return covered > 0 ? 0 : 1;
}
