// Planes of bytes resized through libswscale, the one unit that talks to it: a Lanczos filter
// of three lobes, widened by the factor when a plane shrinks, so that a line one pixel wide
// still shows (fainter) in a picture shrunk to a third, where taking every third pixel loses it.
#ifndef XSUB_TRACK_FIT_SCALER_H_
#define XSUB_TRACK_FIT_SCALER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace xsub::track {

// width x height bytes with rows stride apart, at an address and stride that let the scaler's
// vector code run: the start of data() and stride are multiples of kPlaneAlignment.
class AlignedPlane {
 public:
  static constexpr std::size_t kPlaneAlignment = 64;
  AlignedPlane() = default;
  AlignedPlane(int32_t width, int32_t height);
  // Makes the plane width x height, keeping its memory where it is large enough (a thread
  // resizes picture after picture); the bytes are then whatever they were, not zeros.
  void Reset(int32_t width, int32_t height);
  // Gives the plane's memory back (a thread keeps no plane of a huge picture); it is 0 x 0 then.
  void Release();
  // The bytes the plane holds, made or kept.
  std::size_t HeldBytes() const { return storage_.capacity(); }
  // A copy's bytes would lie elsewhere, off the alignment; a move keeps them where they are.
  AlignedPlane(const AlignedPlane&) = delete;
  AlignedPlane& operator=(const AlignedPlane&) = delete;
  AlignedPlane(AlignedPlane&&) = default;
  AlignedPlane& operator=(AlignedPlane&&) = default;
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t stride() const { return stride_; }
  uint8_t* data() { return storage_.data() + offset_; }
  const uint8_t* data() const { return storage_.data() + offset_; }
  uint8_t* Row(int32_t y) { return data() + static_cast<std::size_t>(y) * Stride(); }
  const uint8_t* Row(int32_t y) const { return data() + static_cast<std::size_t>(y) * Stride(); }

 private:
  std::size_t Stride() const { return static_cast<std::size_t>(stride_); }
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  std::size_t offset_ = 0;
  std::vector<uint8_t> storage_;  // zeros where nothing was written since it was made
};

// Resizes each of sources (all of one size) into the target of the same index (all of another),
// pixel centres to pixel centres, each edge of a source repeated beyond it. The same bytes for
// the same planes on any thread. Throws std::bad_alloc when the scaler cannot be made.
void ResizePlanes(std::span<const AlignedPlane> sources, std::span<AlignedPlane> targets);

// The same for sources that are never whole: each source is given a band of rows at a time,
// top to bottom, and the targets are the same bytes as ResizePlanes makes of the whole
// sources. A picture of 8192 x 4320 would otherwise hold four planes of its size beside it.
class BandedResize {
 public:
  // targets (up to four, all of one size) stay the caller's and must outlive this.
  BandedResize(int32_t sourceWidth, int32_t sourceHeight, std::span<AlignedPlane> targets);
  // Rows top to top + height - 1 of each source, one band a target, of the source width; the
  // first band starts at row 0 and each the row after the one before.
  void Feed(std::span<const AlignedPlane> bands, int32_t top, int32_t height);

 private:
  int32_t sourceWidth_;
  int32_t sourceHeight_;
  std::span<AlignedPlane> targets_;
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_FIT_SCALER_H_
