// A unit decoded once for all the pictures that show it (index lines that name one pack): the
// first picture asked for decodes it, the others wait for it and take a copy. Between one row
// of such pictures and the next row of the same unit, the decoding is kept only while all kept
// ones together stay within a budget; past it, the next row decodes the unit again. So beside
// each job's own picture, at most one more a job and the budget are held.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_UNIT_DECODER_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_UNIT_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "track/stream/disc_stream.h"

namespace xsub::track {

// What decoding a unit gives: its picture, or why it has none.
struct VobSubDecoding {
  std::optional<DecodedDiscPicture> picture;
  std::string fault;
};

class VobSubUnitDecoder {
 public:
  // Decodings kept between rows of one unit hold at most this many bytes together.
  static constexpr std::size_t kDefaultKeptBytes = std::size_t{32} << 20;

  // units[i] tells which unit picture i shows; decode(i) decodes it.
  VobSubUnitDecoder(const std::vector<uint64_t>& units,
                    std::function<VobSubDecoding(std::size_t)> decode,
                    std::size_t keptBytes = kDefaultKeptBytes);

  // Safe to call from several threads at once.
  VobSubDecoding Decode(std::size_t item);

 private:
  using Shared = std::shared_future<std::shared_ptr<const VobSubDecoding>>;
  struct Decoded {
    Shared ready;
    bool kept = false;  // between rows, holding bytes of the budget
    std::size_t bytes = 0;
  };

  // After picture item took its copy of bytes, or failed.
  void Release(std::size_t item, std::size_t bytes, bool error);

  const std::function<VobSubDecoding(std::size_t)> decode_;
  const std::size_t keptBytes_;
  std::vector<std::size_t> unit_;   // of each picture, numbered from 0
  std::vector<bool> endsRow_;       // the next picture shows another unit
  std::vector<std::size_t> shows_;  // of each unit, how many pictures show it
  std::mutex lock_;
  std::vector<std::size_t> left_;           // of each unit, pictures yet to take it in this pass
  std::map<std::size_t, Decoded> decoded_;  // by unit, while pictures wait for it or it is kept
  std::size_t kept_ = 0;                    // bytes of the decodings kept between rows
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_UNIT_DECODER_H_
