// Writes VobSub tracks (.idx text and .sub program stream) for tests, benchmarks and fuzz seeds,
// from the format's rules alone: subpicture units with their interlaced run-length fields and
// control sequences, cut into private stream 1 packets in 2048-byte packs.
#ifndef XSUB_TESTS_SUPPORT_DISC_VOBSUB_WRITER_H_
#define XSUB_TESTS_SUPPORT_DISC_VOBSUB_WRITER_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/disc/append_bytes.h"

namespace xsub::testing {

struct VobSubUnitToWrite {
  int track = 0;
  uint32_t ms = 0;  // the .idx timestamp
  uint16_t startDate = 0;
  std::optional<uint16_t> stopDate;  // units of 1024 / 90000 s
  bool forced = false;
  std::array<uint8_t, 4> colors{0, 1, 2, 3};  // palette entries of indices 0 to 3
  std::array<uint8_t, 4> alpha{0, 15, 15, 15};
  uint16_t x = 0, y = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width x height, 0 to 3
  // When given, the unit as it is, instead of one coded from the fields above (for damage).
  std::vector<uint8_t> rawUnit;
};

class NibbleWriter {
 public:
  void Put(uint32_t nibble) {
    if (half_) {
      bytes.back() = static_cast<uint8_t>(bytes.back() | (nibble & 0xF));
    } else {
      bytes.push_back(static_cast<uint8_t>((nibble & 0xF) << 4));
    }
    half_ = !half_;
  }
  void Code(uint32_t value, int nibbles) {
    for (int i = nibbles - 1; i >= 0; --i) Put(value >> (4 * i));
  }
  void Align() { half_ = false; }
  std::vector<uint8_t> bytes;

 private:
  bool half_ = false;
};

// One line: runs in the shortest code; a run that reaches the line's end past 255 pixels is
// a fill code (run 0).
inline void EncodeVobSubLine(NibbleWriter& out, const uint8_t* line, int width) {
  int x = 0;
  while (x < width) {
    const uint8_t index = line[x];
    int run = 1;
    while (x + run < width && line[x + run] == index) ++run;
    if (x + run == width && run > 255) {
      out.Code(index, 4);
      break;
    }
    if (run > 255) run = 255;
    const uint32_t value = (static_cast<uint32_t>(run) << 2) | index;
    out.Code(value, run < 4 ? 1 : run < 16 ? 2 : run < 64 ? 3 : 4);
    x += run;
  }
  out.Align();
}

inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

inline std::vector<uint8_t> EncodeVobSubUnit(const VobSubUnitToWrite& written) {
  NibbleWriter top, bottom;
  for (int line = 0; line < written.height; ++line) {
    EncodeVobSubLine(line % 2 == 0 ? top : bottom,
                     written.indices.data() + static_cast<std::size_t>(line) * written.width,
                     written.width);
  }
  std::vector<uint8_t> unit(4);
  const uint32_t topOffset = 4;
  for (const uint8_t byte : top.bytes) unit.push_back(byte);
  const auto bottomOffset = static_cast<uint32_t>(unit.size());
  for (const uint8_t byte : bottom.bytes) unit.push_back(byte);
  const auto control = static_cast<uint32_t>(unit.size());
  // The first sequence: its size is known before the second's offset is.
  const uint32_t firstSize = 4 + 1 + 3 + 3 + 7 + 5 + 1;
  const uint32_t second = control + firstSize;
  Put16(unit, written.startDate);
  Put16(unit, written.stopDate ? second : control);
  unit.push_back(written.forced ? 0x00 : 0x01);
  unit.push_back(0x03);
  unit.push_back(static_cast<uint8_t>((written.colors[3] << 4) | written.colors[2]));
  unit.push_back(static_cast<uint8_t>((written.colors[1] << 4) | written.colors[0]));
  unit.push_back(0x04);
  unit.push_back(static_cast<uint8_t>((written.alpha[3] << 4) | written.alpha[2]));
  unit.push_back(static_cast<uint8_t>((written.alpha[1] << 4) | written.alpha[0]));
  const uint32_t x2 = written.x + written.width - 1u, y2 = written.y + written.height - 1u;
  AppendBytes(unit, {0x05, static_cast<uint8_t>(written.x >> 4),
                     static_cast<uint8_t>(((written.x & 0xFu) << 4) | (x2 >> 8)),
                     static_cast<uint8_t>(x2), static_cast<uint8_t>(written.y >> 4),
                     static_cast<uint8_t>(((written.y & 0xFu) << 4) | (y2 >> 8)),
                     static_cast<uint8_t>(y2)});
  unit.push_back(0x06);
  Put16(unit, topOffset);
  Put16(unit, bottomOffset);
  unit.push_back(0xFF);
  if (written.stopDate) {
    Put16(unit, *written.stopDate);
    Put16(unit, second);
    unit.push_back(0x02);
    unit.push_back(0xFF);
  }
  unit[0] = static_cast<uint8_t>(unit.size() >> 8), unit[1] = static_cast<uint8_t>(unit.size());
  unit[2] = static_cast<uint8_t>(control >> 8), unit[3] = static_cast<uint8_t>(control);
  return unit;
}

inline void PutPackHeader(std::vector<uint8_t>& out) {
  // MPEG-2 pack header: SCR 0 with its marker bits, a mux rate, no stuffing.
  AppendBytes(out,
              {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8});
}

inline void PutPts(std::vector<uint8_t>& out, uint32_t pts) {
  const uint64_t value = pts;
  out.push_back(static_cast<uint8_t>(0x21 | ((value >> 29) & 0x0E)));
  out.push_back(static_cast<uint8_t>(value >> 22));
  out.push_back(static_cast<uint8_t>(((value >> 14) & 0xFE) | 1));
  out.push_back(static_cast<uint8_t>(value >> 7));
  out.push_back(static_cast<uint8_t>(((value << 1) & 0xFE) | 1));
}

// The unit in 2048-byte packs, each filled to its size with a padding packet.
inline std::vector<uint8_t> PackVobSubUnit(const std::vector<uint8_t>& unit, uint32_t pts,
                                           int track) {
  constexpr std::size_t kPackSize = 2048;
  std::vector<uint8_t> out;
  std::size_t at = 0;
  while (at < unit.size()) {
    const std::size_t packStart = out.size();
    PutPackHeader(out);
    const bool first = at == 0;
    const std::size_t header = 6 + 3 + (first ? 5 : 0) + 1;
    std::size_t room = kPackSize - 14 - header;
    std::size_t take = std::min(room, unit.size() - at);
    // What is left of the pack must be empty or hold a padding packet's 6-byte header.
    if (room - take > 0 && room - take < 6) take = room - 6;
    AppendBytes(out, {0x00, 0x00, 0x01, 0xBD});
    Put16(out, static_cast<uint32_t>(3 + (first ? 5 : 0) + 1 + take));
    out.push_back(0x81);
    out.push_back(first ? 0x80 : 0x00);
    out.push_back(first ? 5 : 0);
    if (first) PutPts(out, pts);
    out.push_back(static_cast<uint8_t>(0x20 + track));
    out.insert(out.end(), unit.begin() + static_cast<long>(at),
               unit.begin() + static_cast<long>(at + take));
    at += take;
    const std::size_t left = kPackSize - (out.size() - packStart);
    if (left > 0) {
      AppendBytes(out, {0x00, 0x00, 0x01, 0xBE});
      Put16(out, static_cast<uint32_t>(left - 6));
      out.insert(out.end(), left - 6, 0xFF);
    }
  }
  return out;
}

struct VobSubFilesBytes {
  std::string idx;
  std::vector<uint8_t> sub;
};

inline std::string VobSubTimestamp(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u:%03u", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// The pictures (in time order within each track) into a .sub, and the .idx naming them; the
// palette is 16 RRGGBB values.
inline VobSubFilesBytes WriteVobSub(const std::vector<VobSubUnitToWrite>& pictures,
                                    const std::vector<std::string>& languages,
                                    const std::array<uint32_t, 16>& palette, int frameWidth,
                                    int frameHeight) {
  VobSubFilesBytes files;
  std::vector<std::string> entries(languages.size());
  for (const VobSubUnitToWrite& picture : pictures) {
    char line[96];
    std::snprintf(line, sizeof line, "timestamp: %s, filepos: %09zx\n",
                  VobSubTimestamp(picture.ms).c_str(), files.sub.size());
    entries[static_cast<std::size_t>(picture.track)] += line;
    const std::vector<uint8_t> packed =
        PackVobSubUnit(picture.rawUnit.empty() ? EncodeVobSubUnit(picture) : picture.rawUnit,
                       picture.ms * 90, picture.track);
    files.sub.insert(files.sub.end(), packed.begin(), packed.end());
  }
  std::string& idx = files.idx;
  idx = "# VobSub index file, v7 (do not modify this line!)\n";
  idx += "size: " + std::to_string(frameWidth) + "x" + std::to_string(frameHeight) + "\n";
  idx += "org: 0, 0\nscale: 100%, 100%\nalpha: 100%\nsmooth: OFF\nfadein/out: 0, 0\n";
  idx += "align: OFF at LEFT TOP\ntime offset: 0\nforced subs: OFF\npalette: ";
  for (std::size_t i = 0; i < palette.size(); ++i) {
    char color[16];
    std::snprintf(color, sizeof color, "%s%06x", i == 0 ? "" : ", ", palette[i]);
    idx += color;
  }
  idx += "\ncustom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000\n";
  idx += "langidx: 0\n";
  for (std::size_t i = 0; i < languages.size(); ++i) {
    idx += "\n# " + languages[i] + "\nid: " + languages[i] + ", index: " + std::to_string(i) +
           "\n" + entries[i];
  }
  return files;
}

}  // namespace xsub::testing

#endif  // XSUB_TESTS_SUPPORT_DISC_VOBSUB_WRITER_H_
