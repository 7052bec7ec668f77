#include "track/render/event_areas.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace xsub::track {
namespace {

// An outline and a fill for a line of text, moved by dy.
std::vector<LayerOutline> Line(int32_t left, int32_t top, uint32_t fill) {
  return {{left, top, 40, 12, 0x00000000}, {left + 1, top + 1, 38, 10, fill}};
}

std::vector<LayerOutline> Joined(std::vector<std::vector<LayerOutline>> runs) {
  std::vector<LayerOutline> frame;
  for (const std::vector<LayerOutline>& run : runs)
    frame.insert(frame.end(), run.begin(), run.end());
  return frame;
}

TEST(EventAreas, MatchesEachEventsLayersInTheFrame) {
  const std::vector<LayerOutline> sign = Line(300, 20, 0xFFD80000);
  const std::vector<LayerOutline> karaoke = Line(10, 400, 0xFFFFFF00);
  const struct {
    const char* name;
    std::vector<LayerOutline> frame;
    std::vector<std::vector<LayerOutline>> alone;
    std::optional<std::vector<std::optional<FrameArea>>> areas;
  } cases[] = {
      {"in the script's order",
       Joined({sign, karaoke}),
       {sign, karaoke},
       std::vector<std::optional<FrameArea>>{FrameArea{300, 20, 40, 12},
                                             FrameArea{10, 400, 40, 12}}},
      {"the second on a higher layer, drawn first",
       Joined({karaoke, sign}),
       {sign, karaoke},
       std::vector<std::optional<FrameArea>>{FrameArea{300, 20, 40, 12},
                                             FrameArea{10, 400, 40, 12}}},
      {"one moved up where it would collide",
       Joined({sign, Line(10, 350, 0xFFFFFF00)}),
       {sign, karaoke},
       std::vector<std::optional<FrameArea>>{FrameArea{300, 20, 40, 12},
                                             FrameArea{10, 350, 40, 12}}},
      {"an event that draws nothing",
       sign,
       {{}, sign},
       std::vector<std::optional<FrameArea>>{std::nullopt, FrameArea{300, 20, 40, 12}}},
      {"a layer of no event", Joined({sign, karaoke}), {sign}, std::nullopt},
      {"an event's layers moved apart",
       Joined({sign, {{10, 400, 40, 12, 0}, {99, 401, 38, 10, 0xFFFFFF00}}}),
       {sign, karaoke},
       std::nullopt},
      {"a layer in another colour",
       Joined({sign, Line(10, 400, 0x009AFF00)}),
       {sign, karaoke},
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchEventAreas(c.frame, c.alone), c.areas) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
