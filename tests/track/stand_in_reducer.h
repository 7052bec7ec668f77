// A stand-in for the colour reducer, for tests only: a pixel below an alpha threshold becomes
// index 0, any other the nearest of three given colours (the first of equals). Nothing of the
// real reducer's search; just enough to turn rendered pictures into packets predictably.
#ifndef XSUB_TESTS_TRACK_STAND_IN_REDUCER_H_
#define XSUB_TESTS_TRACK_STAND_IN_REDUCER_H_

#include <array>
#include <cstdint>

#include "xsub/track.hpp"

namespace xsub::track::testing {

inline Reduce StandInReducer(std::array<Color, 3> colors, uint8_t alphaThreshold = 128) {
  return [colors, alphaThreshold](const RgbaPicture& picture) {
    IndexedPicture out;
    out.width = picture.width;
    out.height = picture.height;
    out.colors = colors;
    out.indices.resize(picture.rgba.size() / 4);
    for (std::size_t i = 0; i < out.indices.size(); ++i) {
      const uint8_t* const pixel = &picture.rgba[i * 4];
      if (pixel[3] < alphaThreshold) continue;
      int best = 0;
      int bestDistance = 1 << 30;
      for (int c = 0; c < 3; ++c) {
        int distance = 0;
        for (int channel = 0; channel < 3; ++channel) {
          const int difference =
              pixel[channel] -
              colors[static_cast<std::size_t>(c)][static_cast<std::size_t>(channel)];
          distance += difference * difference;
        }
        if (distance < bestDistance) {
          bestDistance = distance;
          best = c;
        }
      }
      out.indices[i] = static_cast<uint8_t>(best + 1);
    }
    return out;
  };
}

inline constexpr std::array<Color, 3> kWhiteBlackGrey = {Color{255, 255, 255}, Color{0, 0, 0},
                                                         Color{128, 128, 128}};

}  // namespace xsub::track::testing

#endif  // XSUB_TESTS_TRACK_STAND_IN_REDUCER_H_
