#include "track/vobsub/vobsub_row_decoder.h"

#include <exception>
#include <utility>

namespace xsub::track {

VobSubRowDecoder::VobSubRowDecoder(const std::vector<uint64_t>& units,
                                   std::function<VobSubDecoding(std::size_t)> decode)
    : decode_(std::move(decode)), first_(units.size()), length_(units.size(), 0) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    first_[i] = i > 0 && units[i] == units[i - 1] ? first_[i - 1] : i;
    ++length_[first_[i]];
  }
}

VobSubDecoding VobSubRowDecoder::Decode(std::size_t item) {
  const std::size_t first = first_[item];
  if (length_[first] == 1) return decode_(item);
  std::promise<std::shared_ptr<const VobSubDecoding>> promise;
  Shared ready;
  bool decodes = false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto [row, made] = rows_.try_emplace(first);
    if (made) {
      row->second.ready = promise.get_future().share();
      row->second.left = length_[first];
      decodes = true;
    }
    ready = row->second.ready;
  }
  if (decodes) {
    try {
      promise.set_value(std::make_shared<const VobSubDecoding>(decode_(item)));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  }
  std::optional<VobSubDecoding> copy;
  std::exception_ptr error;
  try {
    copy = *ready.get();
  } catch (...) {
    error = std::current_exception();
  }
  Release(first);
  if (error) std::rethrow_exception(error);
  return std::move(*copy);
}

void VobSubRowDecoder::Release(std::size_t first) {
  const std::lock_guard<std::mutex> hold(lock_);
  const auto row = rows_.find(first);
  // A picture asked for again after its row was let go decodes it anew; that decoding is then
  // held with the track.
  if (row != rows_.end() && --row->second.left == 0) rows_.erase(row);
}

}  // namespace xsub::track
