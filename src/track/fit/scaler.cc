#include "track/fit/scaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cassert>
#include <list>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

namespace xsub::track {
namespace {

struct FreeScaler {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using Scaler = std::unique_ptr<SwsContext, FreeScaler>;

// The sizes, and which plane of a banded resize it is: a scaler fed bands keeps the lines of
// the band before, so each plane fed at once needs its own.
using ScalerSize = std::tuple<int32_t, int32_t, int32_t, int32_t, std::size_t>;

// Making a scaler computes its filter taps (most of it sines), which costs as much as resizing
// a line of text with it; pictures of a track come in few sizes once their windows are rounded
// up, so each thread keeps the scalers it used last. At most this many, of some 400 KB each at
// 1920 pixels.
constexpr std::size_t kKeptScalers = 24;

class ScalerCache {
 public:
  SwsContext* Get(const ScalerSize& size) {
    for (auto kept = kept_.begin(); kept != kept_.end(); ++kept) {
      if (kept->first == size) {
        kept_.splice(kept_.begin(), kept_, kept);
        return kept_.front().second.get();
      }
    }
    const auto [sourceWidth, sourceHeight, targetWidth, targetHeight, plane] = size;
    // Exact rounding and the same code on every processor: the bytes of a resize are then the
    // same wherever it runs. Gray planes go through the luma path alone, with no colour matrix.
    Scaler made(sws_getContext(
        sourceWidth, sourceHeight, AV_PIX_FMT_GRAY8, targetWidth, targetHeight, AV_PIX_FMT_GRAY8,
        SWS_LANCZOS | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr));
    if (!made) throw std::bad_alloc();
    if (kept_.size() == kKeptScalers) kept_.pop_back();
    kept_.emplace_front(size, std::move(made));
    return kept_.front().second.get();
  }

 private:
  std::list<std::pair<ScalerSize, Scaler>> kept_;
};

ScalerCache& ThreadScalers() {
  thread_local ScalerCache cache;
  return cache;
}

}  // namespace

AlignedPlane::AlignedPlane(int32_t width, int32_t height) { Reset(width, height); }

void AlignedPlane::Reset(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  stride_ = static_cast<int32_t>((static_cast<std::size_t>(width) + kPlaneAlignment - 1) /
                                 kPlaneAlignment * kPlaneAlignment);
  const std::size_t bytes =
      static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height) + kPlaneAlignment;
  if (bytes > storage_.size()) storage_.resize(bytes, 0);
  const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
  offset_ = (kPlaneAlignment - address % kPlaneAlignment) % kPlaneAlignment;
}

void AlignedPlane::Release() {
  std::vector<uint8_t>().swap(storage_);
  width_ = height_ = stride_ = 0;
  offset_ = 0;
}

void ResizePlanes(std::span<const AlignedPlane> sources, std::span<AlignedPlane> targets) {
  assert(sources.size() == targets.size() && !sources.empty());
  SwsContext* const scaler = ThreadScalers().Get(
      {sources[0].width(), sources[0].height(), targets[0].width(), targets[0].height(), 0});
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const uint8_t* const sourceData[4] = {sources[i].data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {sources[i].stride(), 0, 0, 0};
    uint8_t* const targetData[4] = {targets[i].data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {targets[i].stride(), 0, 0, 0};
    sws_scale(scaler, sourceData, sourceStride, 0, sources[i].height(), targetData, targetStride);
  }
}

BandedResize::BandedResize(int32_t sourceWidth, int32_t sourceHeight,
                           std::span<AlignedPlane> targets)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), targets_(targets) {}

void BandedResize::Feed(std::span<const AlignedPlane> bands, int32_t top, int32_t height) {
  assert(bands.size() == targets_.size() && !bands.empty());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    SwsContext* const scaler = ThreadScalers().Get(
        {sourceWidth_, sourceHeight_, targets_[i].width(), targets_[i].height(), i + 1});
    const uint8_t* const sourceData[4] = {bands[i].data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {bands[i].stride(), 0, 0, 0};
    uint8_t* const targetData[4] = {targets_[i].data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {targets_[i].stride(), 0, 0, 0};
    sws_scale(scaler, sourceData, sourceStride, top, height, targetData, targetStride);
  }
}

}  // namespace xsub::track
