// The pixels of a picture of palette indices as the steps after its survey read them: each
// index's entry looked up in a table, a row at a time, and the final mapping through one table
// from palette index to packet index.
#ifndef XSUB_REDUCE_INDEXED_ROWS_H_
#define XSUB_REDUCE_INDEXED_ROWS_H_

#include <array>
#include <cstdint>
#include <vector>

#include "reduce/picture_rows.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {

class IndexedRows final : public PictureRows {
 public:
  // entryOfIndex as SurveyIndexed gave it for image.
  IndexedRows(const IndexedImage& image, const std::array<uint32_t, 256>& entryOfIndex)
      : image_(image), entryOfIndex_(entryOfIndex) {}
  int32_t width() const override { return image_.width; }
  int32_t height() const override { return image_.height; }
  void VisitRows(const RowVisitor& visit) const override;
  uint32_t MapLabels(const std::vector<uint8_t>& labels, uint8_t* indices) const override;

 private:
  const IndexedImage& image_;
  const std::array<uint32_t, 256>& entryOfIndex_;
};

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_INDEXED_ROWS_H_
