#include <gtest/gtest.h>

#include "rgba_fixture.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using test::IndexRows;
using test::RgbaImage;

// Opaque dark red (128, 0, 0) lies between red (127 away) and black (128 away), and far from
// what showing nothing looks like over a white background: red is nearest, and a mix of 127/255
// black looks closest, which is 8 of the 16 pixels of the 4 x 4 pattern, a checkerboard.
const Palette kRedBlackWhite = {Color{255, 0, 0}, Color{0, 0, 0}, Color{255, 255, 255}};

TEST(Dither, IsOffUnlessAskedFor) {
  RgbaImage image(4, 4);
  image.Fill({128, 0, 0, 255});
  Options options;
  options.colors = kRedBlackWhite;
  const Result<Reduction> reduced = Reduce(image.View(), options);
  ASSERT_TRUE(reduced.ok());
  EXPECT_EQ(IndexRows(*reduced), (std::vector<std::string>{"1111", "1111", "1111", "1111"}));
}

TEST(Dither, MixesTheTwoNearestChoicesInAnOrderedPattern) {
  RgbaImage image(6, 5);
  image.Fill({128, 0, 0, 255});
  const Result<Reduction> reduced = Reduce(image.View(), {kRedBlackWhite, true});
  ASSERT_TRUE(reduced.ok());
  EXPECT_EQ(IndexRows(*reduced),
            (std::vector<std::string>{"212121", "121212", "212121", "121212", "212121"}));
}

TEST(Dither, LeavesExactColoursAlone) {
  const RgbaImage image =
      RgbaImage::Draw({"ab..", "ba.."},
                      {{'a', {255, 255, 255, 255}}, {'b', {255, 0, 0, 255}}, {'.', {0, 0, 0, 0}}});
  const Result<Reduction> reduced = Reduce(image.View(), {kRedBlackWhite, true});
  ASSERT_TRUE(reduced.ok());
  EXPECT_EQ(IndexRows(*reduced), (std::vector<std::string>{"3100", "1300"}));
}

}  // namespace
}  // namespace xsub::reduce
