// Pictures that show one unit share one decoding, on one thread or many, faults and failures
// included; between rows of the unit, within the budget of what is kept.
#include "track/vobsub/vobsub_unit_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "track/base/parallel.h"

namespace xsub::track {
namespace {

// A decoding that names the unit it came from in its left edge.
VobSubDecoding Named(uint64_t unit) {
  VobSubDecoding decoding;
  decoding.picture.emplace();
  decoding.picture->left = static_cast<int32_t>(unit);
  return decoding;
}

TEST(VobSubUnitDecoder, DecodesEachUnitOnceForThePicturesThatShowIt) {
  const struct {
    const char* name;
    std::vector<uint64_t> units;
    int decodings;
  } cases[] = {
      {"every picture its own unit", {1, 2, 3}, 3},
      {"one unit named four times", {7, 7, 7, 7}, 1},
      {"rows of two units", {1, 1, 2, 2, 2}, 2},
      {"a unit again after another", {1, 1, 2, 1, 1}, 2},
      {"two units in turn", {1, 2, 1, 2, 1, 2}, 2},
      {"no picture", {}, 0},
  };
  for (const auto& c : cases) {
    for (const int32_t jobs : {1, 4}) {
      std::atomic<int> decodings{0};
      VobSubUnitDecoder decoder(c.units, [&](std::size_t item) {
        ++decodings;
        return Named(c.units[item]);
      });
      std::vector<int32_t> got(c.units.size(), -1);
      ForEachItem(c.units.size(), jobs, [&](std::size_t item, std::size_t) {
        got[item] = decoder.Decode(item).picture->left;
      });
      EXPECT_EQ(decodings, c.decodings) << c.name << ", jobs " << jobs;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], static_cast<int32_t>(c.units[i])) << c.name << ", picture " << i;
      }
    }
  }
}

TEST(VobSubUnitDecoder, KeepsADecodingBetweenRowsOnlyWithinItsBudget) {
  // Each decoding holds a 10 x 10 exact picture: 100 bytes.
  const auto exact = [](std::size_t) {
    VobSubDecoding decoding = Named(1);
    decoding.picture->exact.emplace();
    decoding.picture->exact->indices.assign(100, 1);
    return decoding;
  };
  const struct {
    std::size_t budget;
    std::vector<uint64_t> units;
    int decodings;
  } cases[] = {
      {100, {1, 2, 1, 2}, 3},  // the first kept, the second not: the budget is spent
      {200, {1, 2, 1, 2}, 2},
      {99, {1, 2, 1, 2}, 4},
      {0, {1, 1, 1}, 1},  // a row shares whatever the budget
  };
  for (const auto& c : cases) {
    int decodings = 0;
    VobSubUnitDecoder decoder(
        c.units,
        [&](std::size_t item) {
          ++decodings;
          return exact(item);
        },
        c.budget);
    for (std::size_t item = 0; item < c.units.size(); ++item) {
      EXPECT_EQ(decoder.Decode(item).picture->exact->indices.size(), 100u);
    }
    EXPECT_EQ(decodings, c.decodings) << "budget " << c.budget;
  }
}

TEST(VobSubUnitDecoder, GivesEveryPictureOfTheRowTheSameFaultOrFailure) {
  const std::vector<uint64_t> units(6, 3);
  VobSubUnitDecoder damaged(units, [](std::size_t) {
    VobSubDecoding decoding;
    decoding.fault = "the top field's code ends in line 3 of 8";
    return decoding;
  });
  std::atomic<int> failures{0};
  VobSubUnitDecoder failing(units, [&](std::size_t) -> VobSubDecoding {
    ++failures;
    throw std::runtime_error("out of memory");
  });
  ForEachItem(units.size(), 3, [&](std::size_t item, std::size_t) {
    const VobSubDecoding decoding = damaged.Decode(item);
    EXPECT_FALSE(decoding.picture.has_value()) << item;
    EXPECT_EQ(decoding.fault, "the top field's code ends in line 3 of 8") << item;
    EXPECT_THROW(failing.Decode(item), std::runtime_error) << item;
  });
  EXPECT_EQ(failures, 1);
}

TEST(VobSubUnitDecoder, DecodesAPictureAskedForAgainAnew) {
  int decodings = 0;
  VobSubUnitDecoder decoder({5, 5}, [&](std::size_t) {
    ++decodings;
    return Named(5);
  });
  for (const std::size_t item : std::vector<std::size_t>{0, 1, 1, 0})
    EXPECT_EQ(decoder.Decode(item).picture->left, 5);
  EXPECT_EQ(decodings, 2);
}

}  // namespace
}  // namespace xsub::track
