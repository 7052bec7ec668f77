#include "track/render/render_bounds.h"

#include <gtest/gtest.h>

#include <string>

namespace xsub::track {
namespace {

TEST(RenderBounds, RefuseAScriptUnitOfManyPixels) {
  const struct {
    int32_t playResX;
    int32_t playResY;
    bool refused;
  } cases[] = {{1920, 1080, false}, {384, 288, false}, {0, 0, false},
               {1, 1, true},        {1920, 1, true},   {30, 17, false}};
  for (const auto& c : cases) {
    ScriptScale scale;
    const MaybeFault fault = CheckScriptScale(c.playResX, c.playResY, 1920, 1080, scale);
    EXPECT_EQ(fault.has_value(), c.refused) << c.playResX << " x " << c.playResY;
  }
}

TEST(RenderBounds, RefuseEventsThatAskForFarMoreThanTheFrame) {
  const EventStyle style{56, 100, 100, 3, 0, 0};
  const struct {
    const char* text;
    const char* fault;  // the start of the reason, or "" for none
  } cases[] = {
      {"Plain dialogue of a line", ""},
      {"{\\fs120\\bord6\\blur3\\shad4}A sign", ""},
      {"{\\fscx100000}Wide", "a font size of 56 at a width scale of 100000 %"},
      {"{\\fscy100000}High", "a font size of 56 at a height scale of 100000 %"},
      {"{\\fs100000}Big", "a font size of 100000 at a height scale of 100 %"},
      {"{\\t(0,500,\\fs9000)}Growing", "a font size of 9000"},
      {"{\\bord5000}Thick", "an outline of 5000"},
      {"{\\shad50000}Far", "a shadow of 50000"},
      {"{\\blur900}Soft", "a blur of 900"},
      {"{\\fsp100000}S p a c e d", "a letter spacing of 100000"},
      {"{\\p1}m 0 0 l 1920 0 1920 1080 0 1080", ""},
      {"{\\p1}m 0 0 l 100000 0 100000 100000", "a drawing 100000 pixels wide"},
      {"{\\p3}m 0 0 l 4000 0 4000 4000", ""},
      {"{\\p1}m 1000000 1000000 l 1000001 1000001", "a drawing 1 pixels wide, reaching"},
  };
  const ScriptScale scale{1, 1};
  for (const auto& c : cases) {
    const MaybeFault fault = CheckEventDemands(c.text, style, scale, 1920, 1080);
    if (*c.fault == '\0') {
      EXPECT_FALSE(fault) << c.text << ": " << fault->message;
    } else {
      ASSERT_TRUE(fault) << c.text;
      EXPECT_EQ(fault->message.rfind(c.fault, 0), 0u) << c.text << ": " << fault->message;
      // What an event asks is the most of its tags: the fault lies at the event's text.
      EXPECT_EQ(fault->offset, 0u) << c.text;
    }
  }
  // A long text at a size that fits a line, but not a page of such lines.
  EXPECT_FALSE(CheckEventDemands(std::string(300, 'x'), style, scale, 1920, 1080));
  EXPECT_TRUE(
      CheckEventDemands(std::string("{\\fs400}").append(300, 'x'), style, scale, 1920, 1080));
}

}  // namespace
}  // namespace xsub::track
