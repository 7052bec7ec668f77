// The BDN XML fixture of three events beside the PNGs it names, drawn here as paletted images
// of a few pixels: index 0 transparent, then white, black and grey.
#ifndef XSUB_TESTS_TRACK_BDN_FIXTURE_H_
#define XSUB_TESTS_TRACK_BDN_FIXTURE_H_

#include <filesystem>
#include <vector>

#include "track/picture/png_at_place.h"
#include "track_test_util.h"

namespace xsub::track::testing {

inline const std::vector<Rgba> kFixturePalette = {
    {0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}};

struct FixturePng {
  const char* name;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> indices;
};

inline const std::vector<FixturePng>& FixturePngs() {
  static const std::vector<FixturePng> pngs = {
      {"a.png", 4, 2, {0, 1, 1, 0, 2, 1, 1, 2}},
      {"b.png", 6, 4, {1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 2, 2, 0, 3, 3, 0, 2, 1, 1, 1, 1, 1, 1}},
      {"c.png", 2, 2, {1, 2, 2, 1}},
      {"d.png", 2, 2, {3, 3, 3, 3}},
  };
  return pngs;
}

// Copies the index into directory and draws its PNGs there; returns the index's path.
inline std::filesystem::path WriteBdnFixture(const std::filesystem::path& directory) {
  const std::filesystem::path xml = directory / "three_events.xml";
  std::filesystem::copy_file(Fixture("three_events.xml"), xml);
  for (const FixturePng& png : FixturePngs()) {
    const std::vector<uint8_t> bytes =
        WritePalettedPng(png.width, png.height, png.indices, kFixturePalette, {png.name});
    WriteAll(directory / png.name, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }
  return xml;
}

}  // namespace xsub::track::testing

#endif  // XSUB_TESTS_TRACK_BDN_FIXTURE_H_
