#include "track/vobsub/vobsub_stream.h"

namespace xsub::track {
namespace {

constexpr uint8_t kPack = 0xBA;
constexpr uint8_t kProgramEnd = 0xB9;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kFirstSubstream = 0x20;
// A unit is at most 65535 bytes; whatever else the stream interleaves with it, it is complete
// well within this much of the stream.
constexpr std::size_t kMaxUnitSpan = std::size_t{1} << 20;

uint32_t ReadPts(const uint8_t* at) {
  // 33 bits in five bytes with marker bits; the 33rd bit is dropped, as the index's times are.
  const uint32_t high = (at[0] >> 1) & 0x07u;
  const uint32_t middle = (uint32_t{at[1]} << 7) | (at[2] >> 1);
  const uint32_t low = (uint32_t{at[3]} << 7) | (at[4] >> 1);
  return static_cast<uint32_t>((uint64_t{high} << 30) | (uint64_t{middle} << 15) | low);
}

class UnitAssembler {
 public:
  UnitAssembler(std::span<const uint8_t> stream, int32_t track, SubpictureUnit& unit)
      : stream_(stream), substream_(static_cast<uint8_t>(kFirstSubstream + track)), unit_(unit) {}

  MaybeFault Run(std::size_t at) {
    const std::size_t limit = at + std::min(kMaxUnitSpan, stream_.size() - at);
    if (!StartCodeAt(at) || stream_[at + 3] != kPack) return Fault{"no pack starts there", at};
    const std::size_t pack = at;
    while (at < limit) {
      if (!StartCodeAt(at))
        return Fault{"the stream holds no start code at byte " + std::to_string(at), at};
      const uint8_t code = stream_[at + 3];
      if (code == kProgramEnd) break;
      // The unit starts in the pack the index names: looking further would let many index lines
      // make the same long scan.
      if (code == kPack && at != pack && unit_.bytes.empty()) {
        return Fault{"the pack holds no packet of the track", at};
      }
      MaybeFault fault = code == kPack
                             ? SkipPack(at)
                             : (code == kPrivateStream1 ? TakePacket(at) : SkipPacket(at));
      if (fault) return fault;
      if (Complete()) return std::nullopt;
    }
    if (unit_.bytes.empty()) return Fault{"no packet of the track follows", at};
    return Fault{"the unit is cut short: " + std::to_string(unit_.bytes.size()) + " of its " +
                     std::to_string(declared_) + " bytes are in the stream",
                 at};
  }

 private:
  bool StartCodeAt(std::size_t at) const {
    return stream_.size() - at >= 4 && stream_[at] == 0 && stream_[at + 1] == 0 &&
           stream_[at + 2] == 1;
  }

  bool Complete() const { return declared_ != 0 && unit_.bytes.size() >= declared_; }

  MaybeFault SkipPack(std::size_t& at) const {
    if (stream_.size() - at < 5) return Fault{"a pack header is cut short", at};
    // MPEG-2 packs mark their fifth byte 01xxxxxx and may add stuffing; MPEG-1 packs are 12.
    std::size_t size = 12;
    if ((stream_[at + 4] & 0xC0) == 0x40) {
      if (stream_.size() - at < 14) return Fault{"a pack header is cut short", at};
      size = 14 + (stream_[at + 13] & 0x07u);
    }
    if (stream_.size() - at < size) return Fault{"a pack header is cut short", at};
    at += size;
    return std::nullopt;
  }

  MaybeFault PacketEnd(std::size_t at, std::size_t& end) const {
    if (stream_.size() - at < 6)
      return Fault{"a packet header is cut short at byte " + std::to_string(at), at};
    const std::size_t length = (std::size_t{stream_[at + 4]} << 8) | stream_[at + 5];
    if (stream_.size() - at - 6 < length) {
      return Fault{"a packet at byte " + std::to_string(at) + " runs past the end of the stream",
                   at};
    }
    end = at + 6 + length;
    return std::nullopt;
  }

  MaybeFault SkipPacket(std::size_t& at) const {
    std::size_t end = 0;
    if (auto fault = PacketEnd(at, end)) return fault;
    at = end;
    return std::nullopt;
  }

  MaybeFault TakePacket(std::size_t& at) {
    std::size_t end = 0;
    if (auto fault = PacketEnd(at, end)) return fault;
    const std::size_t packet = at;
    at = end;
    if (end - packet < 9)
      return Fault{"a private stream packet at byte " + std::to_string(packet) +
                       " is too short for its header",
                   packet};
    const uint8_t flags = stream_[packet + 7];
    const std::size_t payload = packet + 9 + stream_[packet + 8];
    if (payload >= end) return std::nullopt;
    if (stream_[payload] != substream_) return std::nullopt;
    const bool hasPts = (flags & 0x80) != 0;
    if (hasPts && packet + 14 > payload) {
      return Fault{"a packet at byte " + std::to_string(packet) + " is too short for its PTS",
                   packet};
    }
    const std::span<const uint8_t> piece = stream_.subspan(payload + 1, end - payload - 1);
    if (unit_.bytes.empty()) return TakeFirstPiece(packet, hasPts, piece);
    if (hasPts) {
      return Fault{"a new unit begins at byte " + std::to_string(packet) + " after " +
                       std::to_string(unit_.bytes.size()) + " of this one's " +
                       std::to_string(declared_) +
                       " bytes: packs out of order, or the unit is cut short",
                   packet};
    }
    const std::size_t wanted = std::min(piece.size(), declared_ - unit_.bytes.size());
    unit_.bytes.insert(unit_.bytes.end(), piece.begin(), piece.begin() + static_cast<long>(wanted));
    return std::nullopt;
  }

  MaybeFault TakeFirstPiece(std::size_t packet, bool hasPts, std::span<const uint8_t> piece) {
    if (!hasPts) {
      return Fault{"the unit's first packet, at byte " + std::to_string(packet) +
                       ", carries no PTS: packs out of order",
                   packet};
    }
    if (piece.size() < 2) return Fault{"the unit's first packet is too short for its size", packet};
    unit_.pts = ReadPts(&stream_[packet + 9]);
    declared_ = (std::size_t{piece[0]} << 8) | piece[1];
    if (declared_ < 4) {
      return Fault{"the unit says it holds " + std::to_string(declared_) + " bytes", packet};
    }
    const std::size_t wanted = std::min(piece.size(), declared_);
    unit_.bytes.assign(piece.begin(), piece.begin() + static_cast<long>(wanted));
    return std::nullopt;
  }

  std::span<const uint8_t> stream_;
  const uint8_t substream_;
  SubpictureUnit& unit_;
  std::size_t declared_ = 0;
};

}  // namespace

MaybeFault ReadSubpictureUnit(std::span<const uint8_t> stream, uint64_t filepos, int32_t track,
                              SubpictureUnit& unit) {
  unit = {};
  if (filepos >= stream.size()) {
    return Fault{
        "it is past the end of the picture data, of " + std::to_string(stream.size()) + " bytes",
        filepos};
  }
  return UnitAssembler(stream, track, unit).Run(static_cast<std::size_t>(filepos));
}

}  // namespace xsub::track
