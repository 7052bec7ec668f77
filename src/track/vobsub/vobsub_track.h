// A VobSub track of the .idx read with the units of its .sub: each unit shown from its
// timestamp (and start date) to its stop date, or, without one, to the next unit's start, at
// most kOpenEndCapMs later.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_TRACK_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_TRACK_H_

#include <cstdint>
#include <span>
#include <string>

#include "track/stream/disc_stream.h"
#include "track/vobsub/vobsub_index.h"
#include "xsub/track.hpp"

namespace xsub::track {

// The language track options ask for: by index, by language code, or the index's langidx (the
// first track where that names none). Throws TrackError naming the tracks there are.
const VobSubLanguage& ChooseVobSubLanguage(const VobSubIndex& index, const DiscReadOptions& options,
                                           const std::string& name);

// The track keeps the units it needs; sub may go once this returns.
DiscTrack ReadVobSubLanguage(const VobSubIndex& index, const VobSubLanguage& language,
                             std::span<const uint8_t> sub, const std::string& idxName,
                             const std::string& subName, const DiscReadOptions& options,
                             const DiscLimits& limits, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_TRACK_H_
