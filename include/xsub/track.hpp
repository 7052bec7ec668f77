// Whole subtitle tracks: a text script (SubRip, ASS/SSA) or an image track (BDN XML, a disc's
// PGS stream or VobSub track) in, timed pictures in between, a directory of packets out, and
// back to an image track.
//
// A track is a list of pictures that do not overlap in time, each shown from its start to its
// end at a position in a frame of a given size. Every input is chosen by its file's ending in
// one table (xsub/track/inputs.hpp) and read with one TrackOptions: ReadTrack gives its pictures;
// EncodeTrack reduces every picture to four colours (through a Reduce given by the caller) and
// encodes it into a packet, or ConvertTrack reads, reduces and encodes in one pass, and
// ConvertTrackToDirectory writes each packet as soon as it is made. Each family keeps its own
// entry points too (ReadScript, ReadBdnXml, ReadDiscTrack, ...). The track directory writer
// puts the packets beside a manifest; the BDN XML writer turns a track directory back into PNGs
// and an XML index.
//
// One header a feature, under xsub/track/; this one includes them all.
//
// Failures throw TrackError, whose message names the place: the file, the event number and the
// source line where there is one. With Report::keepGoing, a fault in one event is recorded in
// Report::problems instead and the rest goes on; faults of the whole input still throw.
// Nothing else is thrown but what the caller's own Reduce or progress callback throws, which
// reaches the caller as it was, and std::bad_alloc when memory runs out.
#ifndef XSUB_TRACK_HPP_
#define XSUB_TRACK_HPP_

#include "xsub/track/bdn_read.hpp"
#include "xsub/track/bdn_write.hpp"
#include "xsub/track/check.hpp"
#include "xsub/track/directory.hpp"
#include "xsub/track/disc.hpp"
#include "xsub/track/encode.hpp"
#include "xsub/track/exact_colors.hpp"
#include "xsub/track/inputs.hpp"
#include "xsub/track/jobs.hpp"
#include "xsub/track/manifest.hpp"
#include "xsub/track/memory.hpp"
#include "xsub/track/output.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/placement.hpp"
#include "xsub/track/problem.hpp"
#include "xsub/track/reducers.hpp"
#include "xsub/track/script.hpp"
#include "xsub/track/video_fit.hpp"

#endif  // XSUB_TRACK_HPP_
