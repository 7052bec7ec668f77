// Where an event's picture may change while it is shown, read from its override tags and its
// Effect field: a fade's ramps, a move's span, a transform's span, karaoke syllables' edges and
// the scrolling effects. Outside of these the picture of the event holds still, so it is
// rendered again only there.
#ifndef XSUB_TRACK_RENDER_EVENT_CHANGES_H_
#define XSUB_TRACK_RENDER_EVENT_CHANGES_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace xsub::track {

// Times in milliseconds from the event's start, within 0 to its duration.
struct ChangeSpan {
  int64_t fromMs = 0;
  int64_t toMs = 0;
};

struct EventChanges {
  // The picture may change at every moment of these.
  std::vector<ChangeSpan> spans;
  // The picture may change at once at these moments (a karaoke syllable's start).
  std::vector<int64_t> instants;

  bool empty() const { return spans.empty() && instants.empty(); }
};

EventChanges FindEventChanges(std::string_view text, std::string_view effect, int64_t durationMs);

// Nothing of the text is drawn: it holds only spaces and line breaks beside its override
// blocks. A hard space (\h) counts as drawn, since a box style shows it.
bool IsBlankEventText(std::string_view text);

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_EVENT_CHANGES_H_
