// The pictures of a language track from its planned units, taken in time order: each shown from
// its start until its stop date or until the next unit starts, which replaces it, within the
// track's caps; their pixels decoded only when a picture is asked for. Only the unit before
// the next is held, not every index line's.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_PICTURE_LIST_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_PICTURE_LIST_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "track/stream/disc_stream.h"
#include "track/vobsub/vobsub_unit.h"
#include "xsub/track.hpp"

namespace xsub::track {

class VobSubPictureList {
 public:
  VobSubPictureList(const std::string& subName, const DiscReadOptions& options,
                    const DiscLimits& limits);

  // The next unit that can be shown, starting no earlier than the one before. Throws TrackError
  // at the picture past the track's pixels or pictures.
  void Add(VobSubPlannedUnit unit);
  // The pictures and their decoding into track; the list is spent.
  void Finish(DiscTrack& track);

 private:
  void Show(const VobSubPlannedUnit& unit, std::optional<uint32_t> nextStartMs);

  const std::string subName_;
  const bool forcedOnly_;
  const DiscLimits limits_;
  std::optional<VobSubPlannedUnit> pending_;  // its end waits for the next unit's start
  int32_t units_ = 0;
  uint64_t pixels_ = 0;
  std::vector<PlannedPicture> pictures_;
  std::vector<uint64_t> packs_;  // of each picture: lines that name one pack share its unit
  std::shared_ptr<std::vector<std::shared_ptr<const VobSubReadUnit>>> shown_;
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_PICTURE_LIST_H_
