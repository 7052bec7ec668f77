// Small disc tracks made by the test writers, the same for every test that needs one: a PGS
// stream with a fade, two objects and a forced picture, and a VobSub track of two languages
// with opaque inks, a forced unit, one without a stop date and one of partial contrast.
#ifndef XSUB_TESTS_SUPPORT_DISC_DISC_SAMPLES_H_
#define XSUB_TESTS_SUPPORT_DISC_DISC_SAMPLES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/disc/pgs_writer.h"
#include "support/disc/vobsub_writer.h"

namespace xsub::testing {

// A w x h picture of text-like strokes: index 1 (the fill) in bars, framed by index 2 (the
// outline), index 0 around, with a seed that moves the bars.
inline std::vector<uint8_t> StrokePicture(int width, int height, int seed) {
  std::vector<uint8_t> indices(static_cast<std::size_t>(width * height), 0);
  for (int y = 2; y + 2 < height; ++y) {
    for (int x = 2; x + 2 < width; ++x) {
      const bool bar = ((x + seed) / 5) % 3 != 0;
      const bool edge = y == 2 || y + 3 == height || ((x + seed) % 5 == 0);
      if (bar) indices[static_cast<std::size_t>(y * width + x)] = edge ? 2 : 1;
    }
  }
  return indices;
}

// A VobSub unit of strokes, width x height at 100,400, from ms until its stop date (in units of
// 1024 / 90000 s: 90 is 1.024 s).
inline VobSubUnitToWrite StrokeUnit(uint32_t ms, int width, int height,
                                    std::optional<uint16_t> stop = 90) {
  VobSubUnitToWrite written;
  written.ms = ms;
  written.stopDate = stop;
  written.x = 100;
  written.y = 400;
  written.width = static_cast<uint16_t>(width);
  written.height = static_cast<uint16_t>(height);
  written.indices = StrokePicture(width, height, static_cast<int>(ms));
  return written;
}

// Times in the PGS sample, in milliseconds: a picture at 1 s, its fade at 2 s, cleared at 3 s;
// two objects at 4 s to 6 s; a forced picture at 7 s to 8 s.
inline std::vector<uint8_t> SamplePgs() {
  const std::vector<PgsEntry> palette = {{1, 235, 128, 128, 255}, {2, 16, 128, 128, 255}};
  PgsWriter writer;
  writer.EpochWith(90000, 1920, 1080, palette, {{600, 900, 240, 60, StrokePicture(240, 60, 0)}});
  writer.Composition(180000, 1920, 1080, kPgsNormal, true, 0, {});
  writer.Palette(180000, 0, {{1, 235, 128, 128, 128}, {2, 16, 128, 128, 128}});
  writer.End(180000);
  writer.Clear(270000, 1920, 1080);
  writer.EpochWith(360000, 1920, 1080, palette,
                   {{700, 80, 200, 40, StrokePicture(200, 40, 1)},
                    {640, 950, 320, 50, StrokePicture(320, 50, 2)}});
  writer.Clear(540000, 1920, 1080);
  writer.EpochWith(630000, 1920, 1080, palette,
                   {{800, 900, 120, 40, StrokePicture(120, 40, 3), true}});
  writer.Clear(720000, 1920, 1080);
  return writer.bytes();
}

inline std::array<uint32_t, 16> SampleVobSubPalette() {
  return {0x000000, 0xf0f0f0, 0x202020, 0xe0c020, 0x808080, 0xff0000, 0x00ff00, 0x0000ff,
          0x404040, 0xc0c0c0, 0x600000, 0x006000, 0x000060, 0x606000, 0x006060, 0x600060};
}

// The units of the VobSub sample, English on track 0 and French on track 1. The dates are in
// 1024 / 90000 s: 264 is 3.004 s.
inline std::vector<VobSubUnitToWrite> SampleVobSubUnits() {
  std::vector<VobSubUnitToWrite> units;
  const auto unit = [&](int track, uint32_t ms, std::optional<uint16_t> stop, int seed) {
    VobSubUnitToWrite written;
    written.track = track;
    written.ms = ms;
    written.stopDate = stop;
    written.colors = {0, 1, 2, 3};
    written.x = static_cast<uint16_t>(200 + 10 * seed);
    written.y = 480;
    written.width = 300;
    written.height = 51;
    written.indices = StrokePicture(300, 51, seed);
    units.push_back(written);
    return &units.back();
  };
  unit(0, 1000, 264, 0);
  unit(1, 1100, 264, 1)->colors = {0, 3, 2, 1};
  unit(0, 5000, std::nullopt, 2);  // no stop date: the next unit ends it
  unit(0, 7000, 176, 3)->forced = true;
  VobSubUnitToWrite* soft = unit(0, 9000, 176, 4);
  soft->alpha = {0, 15, 8, 15};  // an anti-aliased edge at partial contrast
  unit(1, 9500, 176, 5);
  return units;
}

inline VobSubFilesBytes SampleVobSub() {
  return WriteVobSub(SampleVobSubUnits(), {"en", "fr"}, SampleVobSubPalette(), 720, 576);
}

}  // namespace xsub::testing

#endif  // XSUB_TESTS_SUPPORT_DISC_DISC_SAMPLES_H_
