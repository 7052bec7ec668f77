#include "track/vobsub/vobsub_rle.h"

#include <algorithm>

namespace xsub::track {
namespace {

class NibbleReader {
 public:
  NibbleReader(std::span<const uint8_t> field) : field_(field) {}

  bool Read(uint32_t& nibble) {
    if (position_ >= field_.size() * 2) return false;
    const uint8_t byte = field_[position_ / 2];
    nibble = (position_ % 2 == 0) ? (byte >> 4) : (byte & 0x0Fu);
    ++position_;
    return true;
  }

  // Every line starts on a byte boundary: a half-used byte ends the one before.
  void AlignToByte() { position_ += position_ % 2; }

 private:
  std::span<const uint8_t> field_;
  std::size_t position_ = 0;
};

// A code of 4, 8, 12 or 16 bits: its first nibbles say how long it is.
bool ReadCode(NibbleReader& reader, uint32_t& code) {
  uint32_t nibble = 0;
  if (!reader.Read(nibble)) return false;
  code = nibble;
  for (const uint32_t threshold : {0x4u, 0x10u, 0x40u}) {
    if (code >= threshold) return true;
    if (!reader.Read(nibble)) return false;
    code = (code << 4) | nibble;
  }
  return true;
}

// Faults are told at the field's first byte in the unit, fieldStart.
MaybeFault DecodeField(std::span<const uint8_t> field, uint64_t fieldStart, const char* which,
                       int32_t firstLine, int32_t width, int32_t height,
                       std::vector<uint8_t>& indices) {
  NibbleReader reader(field);
  const auto lineWidth = static_cast<std::size_t>(width);
  for (int32_t line = firstLine; line < height; line += 2) {
    uint8_t* row = indices.data() + static_cast<std::size_t>(line) * lineWidth;
    std::size_t x = 0;
    while (x < lineWidth) {
      uint32_t code = 0;
      if (!ReadCode(reader, code)) {
        return Fault{std::string("the ") + which + " field's code ends in line " +
                         std::to_string(line + 1) + " of " + std::to_string(height),
                     fieldStart};
      }
      const auto index = static_cast<uint8_t>(code & 3u);
      std::size_t run = code >> 2;
      // A run of 0 fills the rest of the line.
      if (run == 0) run = lineWidth - x;
      if (run > lineWidth - x) {
        return Fault{std::string("the ") + which + " field's code overruns line " +
                         std::to_string(line + 1) + ", of " + std::to_string(width) + " pixels",
                     fieldStart};
      }
      std::fill_n(row + x, run, index);
      x += run;
    }
    reader.AlignToByte();
  }
  return std::nullopt;
}

// A field's data runs to the next field's start after it, or to the end of the pixel data.
std::size_t FieldEnd(uint32_t start, uint32_t other, uint32_t end) {
  return other > start && other < end ? other : end;
}

}  // namespace

MaybeFault DecodeVobSubFields(std::span<const uint8_t> unit, const VobSubFields& fields,
                              int32_t width, int32_t height, std::vector<uint8_t>& indices) {
  if (fields.end > unit.size() || fields.top < 4 || fields.bottom < 4 || fields.top > fields.end ||
      fields.bottom > fields.end) {
    return Fault{"a field's offset (" + std::to_string(fields.top) + ", " +
                     std::to_string(fields.bottom) + ") lies outside the pixel data, bytes 4 to " +
                     std::to_string(fields.end),
                 0};
  }
  const std::size_t topEnd = FieldEnd(fields.top, fields.bottom, fields.end);
  const std::size_t bottomEnd = FieldEnd(fields.bottom, fields.top, fields.end);
  const std::span<const uint8_t> top = unit.subspan(fields.top, topEnd - fields.top);
  const std::span<const uint8_t> bottom = unit.subspan(fields.bottom, bottomEnd - fields.bottom);
  const auto topLines = static_cast<std::size_t>((height + 1) / 2);
  const auto bottomLines = static_cast<std::size_t>(height / 2);
  if (top.size() < topLines || bottom.size() < bottomLines) {
    return Fault{"the fields' " + std::to_string(top.size()) + " and " +
                     std::to_string(bottom.size()) + " bytes cannot cover " +
                     std::to_string(height) + " lines",
                 fields.top};
  }
  indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (auto fault = DecodeField(top, fields.top, "top", 0, width, height, indices)) return fault;
  return DecodeField(bottom, fields.bottom, "bottom", 1, width, height, indices);
}

}  // namespace xsub::track
