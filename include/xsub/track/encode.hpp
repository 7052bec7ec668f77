// A track reduced to four colours a picture and encoded into packets.
#ifndef XSUB_TRACK_ENCODE_HPP_
#define XSUB_TRACK_ENCODE_HPP_

#include <cstdint>
#include <string>
#include <vector>

#include "xsub.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

// A picture reduced and encoded, where it shows and where it came from.
struct EncodedPicture {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  int32_t left = 0;
  int32_t top = 0;
  Place source;
  Packet packet;
  bool forced = false;  // as TimedPicture::forced
};

struct EncodedTrack {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::vector<EncodedPicture> pictures;  // in time order
  std::string language;                  // as Track::language
  BdnDescription bdn;
};

// Reduces and encodes every picture on up to jobs threads. A picture that cannot become a packet
// (its top field too large, a reducer that changed its size) goes to report.Fail and is left out.
EncodedTrack EncodeTrack(const Track& track, const Reduce& reduce, int32_t jobs, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_ENCODE_HPP_
