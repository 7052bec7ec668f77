// The pixels of a picture as the steps after its survey read them: the entry of each pixel a
// row at a time, and the final mapping of every pixel to its index. One kind for RGBA, which
// reads the entries the survey noted pixel by pixel, and one for palette indices
// (indexed_rows.h).
#ifndef XSUB_REDUCE_PICTURE_ROWS_H_
#define XSUB_REDUCE_PICTURE_ROWS_H_

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "reduce/picture_survey.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {

class PictureRows {
 public:
  // entries holds the entry of each pixel of row y, kNoEntry where it shows nothing.
  using RowVisitor = std::function<void(int32_t y, std::span<const uint32_t> entries)>;

  virtual ~PictureRows() = default;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  virtual void VisitRows(const RowVisitor& visit) const = 0;
  // Writes width * height indices, row after row, each pixel its entry's label (0 where it
  // shows nothing); returns the indices 1 to 3 used, bit i for index i.
  virtual uint32_t MapLabels(const std::vector<uint8_t>& labels, uint8_t* indices) const = 0;
};

class RgbaRows final : public PictureRows {
 public:
  // stretches as SurveyRgba gave them for image.
  RgbaRows(const Image& image, const Stretches& stretches) : image_(image), stretches_(stretches) {}
  int32_t width() const override { return image_.width; }
  int32_t height() const override { return image_.height; }
  void VisitRows(const RowVisitor& visit) const override;
  uint32_t MapLabels(const std::vector<uint8_t>& labels, uint8_t* indices) const override;

 private:
  const Image& image_;
  const Stretches& stretches_;
};

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PICTURE_ROWS_H_
