#include "track/vobsub/vobsub_control.h"

namespace xsub::track {
namespace {

// More sequences than this in one unit is a loop, not a subtitle.
constexpr int kMaxSequences = 1024;

uint32_t U16(std::span<const uint8_t> bytes, std::size_t at) {
  return (uint32_t{bytes[at]} << 8) | bytes[at + 1];
}

// Nibbles of two bytes, the first for index 3 and the last for index 0.
std::array<uint8_t, 4> Nibbles(std::span<const uint8_t> bytes, std::size_t at) {
  return {static_cast<uint8_t>(bytes[at + 1] & 0x0F), static_cast<uint8_t>(bytes[at + 1] >> 4),
          static_cast<uint8_t>(bytes[at] & 0x0F), static_cast<uint8_t>(bytes[at] >> 4)};
}

VobSubArea Area(std::span<const uint8_t> bytes, std::size_t at) {
  return {static_cast<int32_t>((uint32_t{bytes[at]} << 4) | (bytes[at + 1] >> 4)),
          static_cast<int32_t>((uint32_t{bytes[at + 1] & 0x0Fu} << 8) | bytes[at + 2]),
          static_cast<int32_t>((uint32_t{bytes[at + 3]} << 4) | (bytes[at + 4] >> 4)),
          static_cast<int32_t>((uint32_t{bytes[at + 4] & 0x0Fu} << 8) | bytes[at + 5])};
}

// Bytes each command takes after itself; -1 for one whose size is in its data, -2 for unknown.
int CommandSize(uint8_t command) {
  switch (command) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0xFF:
      return 0;
    case 0x03:
    case 0x04:
      return 2;
    case 0x05:
      return 6;
    case 0x06:
      return 4;
    case 0x07:
      return -1;
    default:
      return -2;
  }
}

void Apply(uint8_t command, std::span<const uint8_t> unit, std::size_t at, uint32_t date,
           VobSubControl& control) {
  switch (command) {
    case 0x00:
    case 0x01:
      if (!control.startDate) {
        control.startDate = date;
        control.forced = command == 0x00;
      }
      break;
    case 0x02:
      if (control.startDate && !control.stopDate) control.stopDate = date;
      break;
    case 0x03:
      control.colors = Nibbles(unit, at);
      break;
    case 0x04:
      control.alpha = Nibbles(unit, at);
      break;
    case 0x05:
      control.area = Area(unit, at);
      break;
    case 0x06:
      control.topField = U16(unit, at);
      control.bottomField = U16(unit, at + 2);
      break;
    default:
      break;
  }
}

constexpr char kRunsPast[] = "a control sequence runs past the end of the unit";

// Reads the commands of the sequence whose commands start at at, up to its end command.
MaybeFault ReadCommands(std::span<const uint8_t> unit, std::size_t at, uint32_t date,
                        VobSubControl& control) {
  for (;;) {
    if (at >= unit.size()) return Fault{kRunsPast, at};
    const uint8_t command = unit[at++];
    if (command == 0xFF) return std::nullopt;
    int size = CommandSize(command);
    if (size == -2) return Fault{"unknown control command " + std::to_string(command), at - 1};
    if (size == -1) {
      if (unit.size() - at < 2) return Fault{kRunsPast, at};
      size = static_cast<int>(2 + U16(unit, at));
      control.colourChanges = true;
    }
    if (unit.size() - at < static_cast<std::size_t>(size)) return Fault{kRunsPast, at};
    Apply(command, unit, at, date, control);
    at += static_cast<std::size_t>(size);
  }
}

}  // namespace

uint32_t VobSubDateMs(uint32_t date) {
  return static_cast<uint32_t>((uint64_t{date} * 1024 + 45) / 90);
}

MaybeFault ReadVobSubControl(std::span<const uint8_t> unit, VobSubControl& control) {
  control = {};
  if (unit.size() < 4) return Fault{"the unit is too short for its header", 0};
  std::size_t at = U16(unit, 2);
  if (at < 4 || at >= unit.size()) {
    return Fault{"the unit's control offset " + std::to_string(at) + " lies outside its " +
                     std::to_string(unit.size()) + " bytes",
                 2};
  }
  control.pixelDataEnd = static_cast<uint32_t>(at);
  for (int sequence = 0; sequence < kMaxSequences; ++sequence) {
    if (unit.size() - at < 4) return Fault{kRunsPast, at};
    const uint32_t date = U16(unit, at);
    const std::size_t next = U16(unit, at + 2);
    if (auto fault = ReadCommands(unit, at + 4, date, control)) return fault;
    if (next == at) return std::nullopt;
    if (next < at || next >= unit.size()) {
      return Fault{"a control sequence links to offset " + std::to_string(next) +
                       ", not to one after it in the unit",
                   at + 2};
    }
    at = next;
  }
  return Fault{"the unit has more than " + std::to_string(kMaxSequences) + " control sequences",
               at};
}

}  // namespace xsub::track
