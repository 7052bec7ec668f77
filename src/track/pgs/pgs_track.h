// A PGS stream's compositions as the pictures of a track: each shown from its display set's PTS
// until the next display set changes the screen (new objects, a new palette, or none at all).
#ifndef XSUB_TRACK_PGS_PGS_TRACK_H_
#define XSUB_TRACK_PGS_PGS_TRACK_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "track/stream/disc_stream.h"
#include "xsub/track.hpp"

namespace xsub::track {

// Without an owner the track copies what it decodes from, and bytes may go once this returns;
// given the owner of bytes, the track keeps it and decodes from bytes themselves.
DiscTrack ReadPgsStream(std::span<const uint8_t> bytes, const std::string& name,
                        const DiscReadOptions& options, const DiscLimits& limits, Report& report,
                        std::shared_ptr<const void> owner = nullptr);

// The same from a stream that read gives a piece at a time, in order, fewer bytes than asked
// only at its end (a file): nothing of it is kept but the objects its pictures show, so that
// what the stream holds besides its pictures costs no memory.
DiscTrack ReadPgsPieces(std::function<std::size_t(uint8_t*, std::size_t)> read,
                        const std::string& name, const DiscReadOptions& options,
                        const DiscLimits& limits, Report& report);

// A .sup file so, read a piece at a time: an empty file, or one that cannot be read, is refused
// naming it.
DiscTrack ReadPgsFromFile(const std::filesystem::path& file, const DiscReadOptions& options,
                          Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_TRACK_H_
