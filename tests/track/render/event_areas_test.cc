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

// A karaoke sweep narrows a layer where it stays; a move or another event shifts the rows.
TEST(EventAreas, KeepsTheOwnersWhileTheLayersKeepTheirRows) {
  const std::vector<LayerOutline> before = Joined({Line(300, 20, 0xFFD80000), Line(10, 400, 0)});
  std::vector<LayerOutline> swept = before;
  swept[3].width = 20;
  swept[3].left = 30;
  std::vector<LayerOutline> moved = before;
  moved[2].top += 4;
  const struct {
    const char* name;
    std::vector<LayerOutline> after;
    bool same;
  } cases[] = {
      {"the same layers", before, true},
      {"a layer narrowed and moved along its row", swept, true},
      {"a layer moved down", moved, false},
      {"a layer fewer", std::vector<LayerOutline>(before.begin(), before.end() - 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameRows(before, c.after), c.same) << c.name;
  const std::vector<std::size_t> owners = {0, 0, 1, 1};
  EXPECT_EQ(AreasOfOwners(swept, owners, 2),
            (std::vector<std::optional<FrameArea>>{FrameArea{300, 20, 40, 12},
                                                   FrameArea{10, 400, 40, 12}}));
  EXPECT_EQ(AreasOfOwners(swept, owners, 3),
            (std::vector<std::optional<FrameArea>>{FrameArea{300, 20, 40, 12},
                                                   FrameArea{10, 400, 40, 12}, std::nullopt}));
}

}  // namespace
}  // namespace xsub::track
