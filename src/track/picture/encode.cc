// Whole tracks reduced and encoded on several jobs, the colours of each picture the same for any
// job count.
#include "xsub/track/encode.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "track/parallel.h"
#include "track/picture/picture_encoder.h"
#include "track/picture/reduction_notes.h"

namespace xsub::track {
namespace {

void CheckTiming(const std::vector<TimedPicture>& pictures) {
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    if (pictures[i].startMs < pictures[i - 1].endMs) {
      throw TrackError({pictures[i].source,
                        "this picture starts before the one before it ends; a track's pictures "
                        "follow one another"});
    }
  }
}

}  // namespace

EncodedTrack EncodeTrack(const Track& track, const Reduce& reduce, int32_t jobs, Report& report) {
  CheckTiming(track.pictures);
  // A picture that continues the one before is reduced after it, on the same job, so that the
  // colours it is given are the same for any job count.
  std::vector<std::size_t> chainStarts;
  for (std::size_t i = 0; i < track.pictures.size(); ++i) {
    if (i == 0 || !track.pictures[i].continuesPrevious) chainStarts.push_back(i);
  }
  std::vector<PictureOutcome> outcomes(track.pictures.size());
  ForEachItem(chainStarts.size(), jobs, [&](std::size_t chain, std::size_t) {
    const std::size_t end =
        chain + 1 < chainStarts.size() ? chainStarts[chain + 1] : track.pictures.size();
    for (std::size_t item = chainStarts[chain]; item < end; ++item) {
      outcomes[item] = EncodePicture(track.pictures[item], reduce,
                                     item > chainStarts[chain] ? &outcomes[item - 1] : nullptr);
    }
  });
  EncodedTrack encoded;
  encoded.frameWidth = track.frameWidth;
  encoded.frameHeight = track.frameHeight;
  encoded.language = track.language;
  encoded.bdn = track.bdn;
  GatherOutcomes(outcomes, encoded, report);
  return encoded;
}

}  // namespace xsub::track
