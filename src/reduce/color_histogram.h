// The distinct RGBA values of one or more images that show something (alpha above 0), each with
// its pixel count and the gradient background behind its pixels, summed.
#ifndef XSUB_REDUCE_COLOR_HISTOGRAM_H_
#define XSUB_REDUCE_COLOR_HISTOGRAM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "xsub/reduce.hpp"

namespace xsub::reduce {

// R, G, B, A from the high byte down; never 0 for a pixel that is counted, as its alpha is not.
using RgbaKey = uint32_t;

inline RgbaKey KeyOf(const uint8_t* pixel) {
  return uint32_t{pixel[0]} << 24 | uint32_t{pixel[1]} << 16 | uint32_t{pixel[2]} << 8 | pixel[3];
}

// The first pixel at or after x (of width) whose alpha is not 0, or width. Subtitles are mostly
// transparent, so both passes over the pixels skip them four at a time.
inline std::size_t SkipTransparent(const uint8_t* row, std::size_t x, std::size_t width) {
  for (; x + 4 <= width; x += 4) {
    const uint8_t* const pixels = row + x * 4;
    if ((pixels[3] | pixels[7] | pixels[11] | pixels[15]) != 0) break;
  }
  while (x < width && row[x * 4 + 3] == 0) ++x;
  return x;
}

struct HistogramEntry {
  RgbaKey key = 0;
  uint64_t count = 0;
  std::array<uint64_t, 3> gradientSum{};  // per channel, over the entry's pixels
  uint64_t gradientSquares = 0;           // sum of |gradient|^2 over the entry's pixels
};

// Beyond this many distinct values the histogram merges neighbouring colours (see Coarsen), so
// that its memory and the search's time follow the count of pixels, not of colours. Renders of
// text stay far below it; only images of photo-like colour reach it.
inline constexpr std::size_t kMaxHistogramEntries = std::size_t{1} << 18;

class ColorHistogram {
 public:
  // Counts every pixel of an image already checked with CheckImage.
  void Add(const Image& image);
  // The entry of key, made when new. Where that takes the histogram past kMaxHistogramEntries,
  // it is coarsened first: renumbered then tells the new place of each entry before, and the
  // caller renumbers what it keeps by entry. Otherwise renumbered is left empty.
  std::size_t EntryOf(RgbaKey key, std::vector<uint32_t>& renumbered);
  // Counts one pixel of entry with the gradient colour behind it and that colour's |.|^2.
  void Count(std::size_t entry, const Color& gradient, uint64_t gradientSquare) {
    HistogramEntry& into = entries_[entry];
    ++into.count;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      into.gradientSum[channel] += gradient[channel];
    }
    into.gradientSquares += gradientSquare;
    ++pixels_;
  }
  // An entry to count pixels into directly; Recount then sums them up.
  HistogramEntry& entry(std::size_t position) { return entries_[position]; }
  void Recount() {
    pixels_ = 0;
    for (const HistogramEntry& entry : entries_) pixels_ += entry.count;
  }
  // Appends an entry counted elsewhere, of a key not yet held.
  void Append(const HistogramEntry& entry);
  // Entries in the order they were first met.
  const std::vector<HistogramEntry>& entries() const { return entries_; }
  uint64_t pixels() const { return pixels_; }
  // Low bits of each colour channel merged away so far (0 while every value is kept exactly).
  uint32_t mergedBits() const { return mergedBits_; }

 private:
  RgbaKey Bucket(RgbaKey key) const;
  std::size_t FindOrInsert(RgbaKey key);
  void Grow();
  // Merges the entries into buckets of one more low bit a colour channel, each standing for its
  // bucket's centre; returns the new position of each entry before.
  std::vector<uint32_t> Coarsen();

  std::vector<HistogramEntry> entries_;
  // Open addressing: each slot holds a key (0 for none) in its high half and the key's position
  // in entries_ in its low half, so that a probe touches one cache line.
  std::vector<uint64_t> slots_;
  uint32_t slotShift_ = 32;
  uint64_t pixels_ = 0;
  uint32_t mergedBits_ = 0;
};

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_COLOR_HISTOGRAM_H_
