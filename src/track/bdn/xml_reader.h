// BDN XML to timed graphics, without reading a PNG: what the index says, checked, with the
// place of every fault. The PNGs are read afterwards, one per Graphic.
#ifndef XSUB_TRACK_BDN_XML_READER_H_
#define XSUB_TRACK_BDN_XML_READER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "track/bdn/timecode.h"
#include "xsub/track.hpp"

namespace xsub::track {

struct BdnGraphic {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::string file;  // relative to the XML file
  int32_t line = 0;  // of the <Graphic> element
};

struct BdnEvent {
  Place place;
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  bool forced = false;
  std::vector<BdnGraphic> graphics;
};

struct BdnIndex {
  FrameRate rate;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::string videoFormat;  // as the index names the frame, empty when it names none known
  std::string language;     // the Language Code, empty when there is none that fits one
  std::vector<BdnEvent> events;
};

BdnIndex ParseBdnIndex(std::span<const uint8_t> bytes, const std::string& name,
                       const BdnReadOptions& options, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BDN_XML_READER_H_
