// Writes PGS streams for tests, benchmarks and fuzz seeds, from the format's rules alone: the
// segments a display set is made of, and a run-length coder for the objects. Nothing here reads
// a stream, so that a reader's test compares against an independent picture of the bytes.
#ifndef XSUB_TESTS_SUPPORT_DISC_PGS_WRITER_H_
#define XSUB_TESTS_SUPPORT_DISC_PGS_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/disc/append_bytes.h"

namespace xsub::testing {

struct PgsEntry {
  uint8_t index = 0;
  uint8_t y = 16;
  uint8_t cr = 128;
  uint8_t cb = 128;
  uint8_t alpha = 255;
};

struct PgsCrop {
  uint16_t x = 0, y = 0, width = 0, height = 0;
};

struct PgsPlacement {
  uint16_t objectId = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  bool forced = false;
  std::optional<PgsCrop> crop;
};

enum PgsState : uint8_t { kPgsNormal = 0x00, kPgsAcquisition = 0x40, kPgsEpochStart = 0x80 };

// One line of indices at a time: a single pixel for a lone non-zero index, the shortest run
// code otherwise, and 00 00 after each line.
inline std::vector<uint8_t> EncodePgsRle(const std::vector<uint8_t>& indices, int width,
                                         int height) {
  std::vector<uint8_t> code;
  for (int y = 0; y < height; ++y) {
    const uint8_t* line =
        indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    int x = 0;
    while (x < width) {
      const uint8_t index = line[x];
      int run = 1;
      while (x + run < width && line[x + run] == index && run < 16383) ++run;
      if (index != 0 && run == 1) {
        code.push_back(index);
      } else if (index != 0 && run == 2) {
        code.push_back(index), code.push_back(index);
      } else {
        code.push_back(0);
        const uint8_t colour = index != 0 ? 0x80 : 0x00;
        if (run < 64) {
          code.push_back(static_cast<uint8_t>(colour | run));
        } else {
          code.push_back(static_cast<uint8_t>(colour | 0x40 | (run >> 8)));
          code.push_back(static_cast<uint8_t>(run & 0xFF));
        }
        if (index != 0) code.push_back(index);
      }
      x += run;
    }
    code.push_back(0), code.push_back(0);
  }
  return code;
}

class PgsWriter {
 public:
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  void Composition(uint32_t pts, uint16_t frameWidth, uint16_t frameHeight, uint8_t state,
                   bool paletteOnly, uint8_t paletteId,
                   const std::vector<PgsPlacement>& placements) {
    std::vector<uint8_t> body;
    Put16(body, frameWidth), Put16(body, frameHeight);
    body.push_back(0x10);  // 23.976, informative
    Put16(body, number_++);
    body.push_back(state);
    body.push_back(paletteOnly ? 0x80 : 0x00);
    body.push_back(paletteId);
    body.push_back(static_cast<uint8_t>(placements.size()));
    for (const PgsPlacement& placement : placements) {
      Put16(body, placement.objectId);
      body.push_back(0);  // window
      body.push_back(
          static_cast<uint8_t>((placement.crop ? 0x80 : 0) | (placement.forced ? 0x40 : 0)));
      Put16(body, placement.x), Put16(body, placement.y);
      if (placement.crop) {
        Put16(body, placement.crop->x), Put16(body, placement.crop->y);
        Put16(body, placement.crop->width), Put16(body, placement.crop->height);
      }
    }
    Segment(pts, 0x16, body);
  }

  void Window(uint32_t pts, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    std::vector<uint8_t> body{1, 0};
    Put16(body, x), Put16(body, y), Put16(body, width), Put16(body, height);
    Segment(pts, 0x17, body);
  }

  void Palette(uint32_t pts, uint8_t id, const std::vector<PgsEntry>& entries) {
    std::vector<uint8_t> body{id, 0};
    for (const PgsEntry& entry : entries) {
      AppendBytes(body, {entry.index, entry.y, entry.cr, entry.cb, entry.alpha});
    }
    Segment(pts, 0x14, body);
  }

  // The object's code in segments of at most fragment bytes of code each.
  void Object(uint32_t pts, uint16_t id, uint16_t width, uint16_t height,
              const std::vector<uint8_t>& code, std::size_t fragment = 65000) {
    std::size_t at = 0;
    bool first = true;
    do {
      const std::size_t take = std::min(fragment, code.size() - at);
      const bool last = at + take == code.size();
      std::vector<uint8_t> body;
      Put16(body, id);
      body.push_back(0);
      body.push_back(static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0)));
      if (first) {
        const std::size_t length = code.size() + 4;
        AppendBytes(body, {static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length)});
        Put16(body, width), Put16(body, height);
      }
      body.insert(body.end(), code.begin() + static_cast<long>(at),
                  code.begin() + static_cast<long>(at + take));
      Segment(pts, 0x15, body);
      at += take;
      first = false;
    } while (at < code.size());
  }

  void End(uint32_t pts) { Segment(pts, 0x80, {}); }

  void Segment(uint32_t pts, uint8_t type, const std::vector<uint8_t>& body) {
    AppendBytes(bytes_, {'P', 'G'});
    Put32(bytes_, pts);
    Put32(bytes_, 0);
    bytes_.push_back(type);
    Put16(bytes_, static_cast<uint16_t>(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
  }

  // A whole display set at epoch start: one palette, each object, their composition.
  struct Shown {
    uint16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> indices;
    bool forced = false;
  };
  void EpochWith(uint32_t pts, uint16_t frameWidth, uint16_t frameHeight,
                 const std::vector<PgsEntry>& palette, const std::vector<Shown>& objects) {
    std::vector<PgsPlacement> placements;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      placements.push_back(
          {static_cast<uint16_t>(i), objects[i].x, objects[i].y, objects[i].forced, std::nullopt});
    }
    Composition(pts, frameWidth, frameHeight, kPgsEpochStart, false, 0, placements);
    Window(pts, 0, 0, frameWidth, frameHeight);
    Palette(pts, 0, palette);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      Object(pts, static_cast<uint16_t>(i), objects[i].width, objects[i].height,
             EncodePgsRle(objects[i].indices, objects[i].width, objects[i].height));
    }
    End(pts);
  }
  void Clear(uint32_t pts, uint16_t frameWidth, uint16_t frameHeight) {
    Composition(pts, frameWidth, frameHeight, kPgsNormal, false, 0, {});
    Window(pts, 0, 0, frameWidth, frameHeight);
    End(pts);
  }

 private:
  static void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
  }
  static void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
  }

  std::vector<uint8_t> bytes_;
  uint16_t number_ = 0;
};

}  // namespace xsub::testing

#endif  // XSUB_TESTS_SUPPORT_DISC_PGS_WRITER_H_
