// Pictures in a row that show the same unit (index lines that name one pack) decoded once: the
// first of the row to be asked for decodes it, the others wait for it and take a copy, and it is
// let go once each has. Only a row shares one decoding, so that beside each job's own picture at
// most one more a job is held.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_ROW_DECODER_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_ROW_DECODER_H_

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

class VobSubRowDecoder {
 public:
  // units[i] tells which unit picture i shows; decode(i) decodes it.
  VobSubRowDecoder(const std::vector<uint64_t>& units,
                   std::function<VobSubDecoding(std::size_t)> decode);

  // Safe to call from several threads at once.
  VobSubDecoding Decode(std::size_t item);

 private:
  using Shared = std::shared_future<std::shared_ptr<const VobSubDecoding>>;
  struct Row {
    Shared ready;
    std::size_t left = 0;  // pictures of the row yet to take their copy
  };

  void Release(std::size_t first);

  const std::function<VobSubDecoding(std::size_t)> decode_;
  std::vector<std::size_t> first_;   // of each picture's row
  std::vector<std::size_t> length_;  // of the row that starts at each picture
  std::mutex lock_;
  std::map<std::size_t, Row> rows_;  // by their first picture, while one is decoded or taken
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_ROW_DECODER_H_
