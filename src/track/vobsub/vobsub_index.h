// The text index of a VobSub track (.idx): the frame, the DVD's 16 colours, the custom colours,
// and for each language track the times and stream offsets of its pictures.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_INDEX_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_INDEX_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {

// 16 bytes: an index of 64 MB holds up to 2.4 million of them.
struct VobSubEntry {
  uint64_t filepos = 0;
  uint32_t ms = 0;  // the timestamp, shifted by the delays before it
  int32_t line = 0;
};

struct VobSubLanguage {
  std::string code;
  int32_t index = 0;
  int32_t line = 0;
  std::vector<VobSubEntry> entries;
};

struct VobSubIndex {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::array<Color, 16> palette{};
  int32_t paletteCount = 0;  // entries the palette line gives
  bool customColors = false;
  std::array<Color, 4> custom{};
  std::array<bool, 4> customTransparent{};
  int32_t langIdx = -1;
  std::vector<VobSubLanguage> languages;
};

// Faults of one line (a timestamp that does not read, one that goes back) go to report and the
// line is passed over; what the whole index lacks throws.
VobSubIndex ParseVobSubIndex(std::string_view text, const std::string& name, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_INDEX_H_
