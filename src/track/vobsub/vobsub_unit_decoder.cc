#include "track/vobsub/vobsub_unit_decoder.h"

#include <exception>
#include <unordered_map>
#include <utility>

namespace xsub::track {
namespace {

std::size_t BytesOf(const VobSubDecoding& decoding) {
  if (!decoding.picture) return decoding.fault.size();
  const DecodedDiscPicture& picture = *decoding.picture;
  return picture.rgba.rgba.size() +
         (picture.rgba.paletted ? picture.rgba.paletted->indices.size() : 0) +
         (picture.exact ? picture.exact->indices.size() : 0);
}

}  // namespace

VobSubUnitDecoder::VobSubUnitDecoder(const std::vector<uint64_t>& units,
                                     std::function<VobSubDecoding(std::size_t)> decode,
                                     std::size_t keptBytes)
    : decode_(std::move(decode)),
      keptBytes_(keptBytes),
      unit_(units.size()),
      endsRow_(units.size(), true) {
  std::unordered_map<uint64_t, std::size_t> numbers;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto [number, added] = numbers.try_emplace(units[i], shows_.size());
    if (added) shows_.push_back(0);
    unit_[i] = number->second;
    ++shows_[unit_[i]];
    if (i > 0 && units[i] == units[i - 1]) endsRow_[i - 1] = false;
  }
  left_ = shows_;
}

VobSubDecoding VobSubUnitDecoder::Decode(std::size_t item) {
  const std::size_t unit = unit_[item];
  if (shows_[unit] == 1) return decode_(item);
  std::promise<std::shared_ptr<const VobSubDecoding>> promise;
  Shared ready;
  bool decodes = false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto [decoded, made] = decoded_.try_emplace(unit);
    if (made) {
      decoded->second.ready = promise.get_future().share();
      // Every picture took it before: the pictures are asked for again, a new pass.
      if (left_[unit] == 0) left_[unit] = shows_[unit];
      decodes = true;
    }
    ready = decoded->second.ready;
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
  Release(item, copy ? BytesOf(*copy) : 0, error != nullptr);
  if (error) std::rethrow_exception(error);
  return std::move(*copy);
}

void VobSubUnitDecoder::Release(std::size_t item, std::size_t bytes, bool error) {
  const std::size_t unit = unit_[item];
  const std::lock_guard<std::mutex> hold(lock_);
  if (left_[unit] > 0) --left_[unit];
  const auto decoded = decoded_.find(unit);
  if (decoded == decoded_.end()) return;
  Decoded& entry = decoded->second;
  const bool last = left_[unit] == 0;
  // Within a row the next picture takes it next; a row's end keeps it for the unit's next row
  // only within the budget.
  if (!last && (!endsRow_[item] || entry.kept)) return;
  // A failure holds no picture: it stays for the pass, so that a picture of the row taken after
  // the row's end (jobs take them in any order) fails the same way rather than decoding again.
  if (!last && error) return;
  if (!last && !error && kept_ + bytes <= keptBytes_) {
    entry.kept = true;
    entry.bytes = bytes;
    kept_ += bytes;
    return;
  }
  if (entry.kept) kept_ -= entry.bytes;
  decoded_.erase(decoded);
}

}  // namespace xsub::track
