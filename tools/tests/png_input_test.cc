// What the tool says of a PNG it cannot take: the reader's reason after the file's name, and a
// size past its limit in its own words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/png_file.h"
#include "cli/tool_error.h"
#include "png/png_fixture.h"

namespace xsub::tool {
namespace {

using png::test::PngFixture;
using png::test::WritePng;
using Bytes = std::vector<uint8_t>;

PngFixture Grey(uint32_t width, uint32_t height) {
  PngFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.colorType = PNG_COLOR_TYPE_GRAY;
  fixture.samples.assign(std::size_t{width} * height, 0x40);
  return fixture;
}

std::string ErrorOf(const Bytes& file, uint64_t maxPixels) {
  try {
    DecodePng(file, {.maxPixels = maxPixels});
  } catch (const PngError& error) {
    return PngFailure(error, "in.png", maxPixels).what();
  }
  return "";
}

TEST(PngInput, NamesTheFileInEveryRefusal) {
  PngFixture pastThePalette;
  pastThePalette.width = 2;
  pastThePalette.height = 1;
  pastThePalette.samples = {0, 2};
  pastThePalette.palette = {{0, 0, 0}, {0xFF, 0xFF, 0xFF}};
  Bytes cut = WritePng(Grey(4, 4));
  cut.resize(cut.size() - 20);
  const struct {
    const char* name;
    Bytes file;
    uint64_t maxPixels;
    const char* says;
  } cases[] = {
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, 100, "in.png: not a PNG image"},
      {"more pixels than the tool takes", WritePng(Grey(5, 2)), 9,
       "in.png: 5 x 2 pixels is more than this tool takes (9)"},
      {"a palette index past the palette", WritePng(pastThePalette), 100,
       "in.png: the pixel at 1,0 has palette index 2, but the palette has 2 entries"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.file, c.maxPixels), c.says) << c.name;
  // libpng's own reason follows.
  EXPECT_EQ(ErrorOf(cut, 100).rfind("in.png: unreadable PNG image: ", 0), 0u) << ErrorOf(cut, 100);
}

}  // namespace
}  // namespace xsub::tool
