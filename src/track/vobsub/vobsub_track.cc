#include "track/vobsub/vobsub_track.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "track/language.h"
#include "track/vobsub/vobsub_control.h"
#include "track/vobsub/vobsub_picture.h"
#include "track/vobsub/vobsub_rle.h"
#include "track/vobsub/vobsub_stream.h"

namespace xsub::track {
namespace {

struct PlannedUnit {
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  VobSubControl control;
  VobSubInks inks;
  uint64_t filepos = 0;
  uint32_t startMs = 0;
  std::optional<uint32_t> stopMs;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string TrackList(const VobSubIndex& index) {
  std::string list;
  for (const VobSubLanguage& language : index.languages) {
    if (!list.empty()) list += ", ";
    list += std::to_string(language.index) + " (" + language.code + ")";
  }
  return list.empty() ? "none" : list;
}

std::string SizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

class UnitPlanner {
 public:
  UnitPlanner(const VobSubIndex& index, std::span<const uint8_t> sub, int32_t frameWidth,
              int32_t frameHeight)
      : index_(index), sub_(sub), frameWidth_(frameWidth), frameHeight_(frameHeight) {}

  // Returns why the unit at entry cannot be shown.
  std::optional<std::string> Plan(const VobSubEntry& entry, int32_t track, PlannedUnit& unit) {
    if (auto fault = Read(entry.filepos, track, unit.bytes)) return fault;
    unit.filepos = entry.filepos;
    if (auto fault = ReadVobSubControl(*unit.bytes, unit.control)) return fault;
    const VobSubControl& control = unit.control;
    if (!control.startDate) return "the unit never starts its display";
    if (control.stopDate && *control.stopDate < *control.startDate) {
      return "the unit stops before it starts";
    }
    if (!control.area) return "the unit gives no display area";
    if (!control.topField) return "the unit gives no field offsets";
    if (auto fault = CheckArea(*control.area)) return fault;
    if (auto fault = TakeInks(unit)) return fault;
    unit.startMs = entry.ms + VobSubDateMs(*control.startDate);
    if (control.stopDate) unit.stopMs = entry.ms + VobSubDateMs(*control.stopDate);
    return std::nullopt;
  }

 private:
  // Index lines naming the same pack share its unit, read once.
  std::optional<std::string> Read(uint64_t filepos, int32_t track,
                                  std::shared_ptr<const std::vector<uint8_t>>& bytes) {
    const auto known = read_.find(filepos);
    if (known != read_.end()) {
      bytes = known->second;
      return std::nullopt;
    }
    SubpictureUnit unit;
    if (auto fault = ReadSubpictureUnit(sub_, filepos, track, unit)) return fault;
    bytes = std::make_shared<const std::vector<uint8_t>>(std::move(unit.bytes));
    read_.emplace(filepos, bytes);
    return std::nullopt;
  }

  std::optional<std::string> CheckArea(const VobSubArea& area) const {
    if (area.x2 < area.x1 || area.y2 < area.y1) {
      return "the display area's right or bottom comes before its left or top";
    }
    if (area.x2 >= frameWidth_ || area.y2 >= frameHeight_) {
      return "the display area, " + SizeText(area.x2 - area.x1 + 1, area.y2 - area.y1 + 1) +
             " at " + std::to_string(area.x1) + "," + std::to_string(area.y1) +
             ", reaches outside the " + SizeText(frameWidth_, frameHeight_) + " frame";
    }
    return std::nullopt;
  }

  std::optional<std::string> TakeInks(PlannedUnit& unit) const {
    for (std::size_t ink = 0; ink < 4; ++ink) {
      const uint8_t entry = unit.control.colors[ink];
      const bool transparent =
          index_.customColors ? index_.customTransparent[ink] : unit.control.alpha[ink] == 0;
      unit.inks.alpha[ink] = transparent ? 0 : unit.control.alpha[ink];
      if (index_.customColors) {
        unit.inks.colors[ink] = index_.custom[ink];
        continue;
      }
      if (entry >= index_.paletteCount) {
        if (transparent) continue;
        return "index " + std::to_string(ink) + " shows palette entry " + std::to_string(entry) +
               ", out of the " + std::to_string(index_.paletteCount) + " the .idx gives";
      }
      unit.inks.colors[ink] = index_.palette[entry];
    }
    return std::nullopt;
  }

  const VobSubIndex& index_;
  std::span<const uint8_t> sub_;
  const int32_t frameWidth_;
  const int32_t frameHeight_;
  std::map<uint64_t, std::shared_ptr<const std::vector<uint8_t>>> read_;
};

struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
};

FrameSize FrameOf(const VobSubIndex& index, const DiscReadOptions& options,
                  const DiscLimits& limits, const std::string& name) {
  FrameSize frame{index.frameWidth, index.frameHeight};
  if (frame.width == 0) frame = {options.fallbackWidth, options.fallbackHeight};
  if (frame.width < 1 || frame.height < 1) {
    throw TrackError({{name}, "the index names no frame size (\"size:\"); give one with --frame"});
  }
  if (frame.width > limits.maxFrameWidth || frame.height > limits.maxFrameHeight) {
    throw TrackError({{name},
                      "a frame of " + SizeText(frame.width, frame.height) +
                          " is refused (at most " +
                          SizeText(limits.maxFrameWidth, limits.maxFrameHeight) + ")"});
  }
  return frame;
}

// The end of each unit: its stop date, but never after the next unit starts, which replaces it;
// without a stop date, the next unit's start, at most the cap after its own.
uint32_t EndOf(const std::vector<PlannedUnit>& units, std::size_t i) {
  const PlannedUnit& unit = units[i];
  uint32_t end = unit.stopMs.value_or(unit.startMs + kOpenEndCapMs);
  if (i + 1 < units.size()) end = std::min(end, units[i + 1].startMs);
  return end;
}

}  // namespace

const VobSubLanguage& ChooseVobSubLanguage(const VobSubIndex& index, const DiscReadOptions& options,
                                           const std::string& name) {
  const auto& languages = index.languages;
  if (languages.empty()) throw TrackError({{name}, "the index holds no track (no \"id:\" line)"});
  const auto find = [&](auto&& matches) -> const VobSubLanguage* {
    const auto found = std::find_if(languages.begin(), languages.end(), matches);
    return found == languages.end() ? nullptr : &*found;
  };
  if (options.trackIndex >= 0 || !options.language.empty()) {
    const VobSubLanguage* chosen =
        options.trackIndex >= 0
            ? find([&](const VobSubLanguage& l) { return l.index == options.trackIndex; })
            : find([&](const VobSubLanguage& l) {
                return Lower(l.code) == Lower(options.language);
              });
    if (chosen == nullptr) {
      throw TrackError({{name},
                        "no track " +
                            (options.trackIndex >= 0 ? std::to_string(options.trackIndex)
                                                     : "\"" + options.language + "\"") +
                            "; the index holds " + TrackList(index)});
    }
    return *chosen;
  }
  const VobSubLanguage* chosen =
      find([&](const VobSubLanguage& l) { return l.index == index.langIdx; });
  return chosen != nullptr ? *chosen : languages.front();
}

namespace {

// The units of the language's index lines that can be shown, in time order; the others told.
std::vector<PlannedUnit> PlanUnits(UnitPlanner& planner, const VobSubLanguage& language,
                                   const std::string& idxName, const std::string& subName,
                                   Report& report) {
  std::vector<PlannedUnit> units;
  for (const VobSubEntry& entry : language.entries) {
    const std::string unitName = ": the unit of " + idxName + " line " + std::to_string(entry.line);
    PlannedUnit unit;
    if (auto fault = planner.Plan(entry, language.index, unit)) {
      report.Fail({{subName}, StreamPosition(entry.filepos, entry.ms) + unitName + ": " + *fault});
      continue;
    }
    // A start date may put a unit after the next one's timestamp; a track's pictures follow
    // one another.
    if (!units.empty() && unit.startMs < units.back().startMs) {
      report.Fail({{subName},
                   StreamPosition(entry.filepos, unit.startMs) + unitName +
                       ": it starts before the unit before it, at " +
                       TimeText(units.back().startMs)});
      continue;
    }
    units.push_back(std::move(unit));
  }
  const auto changing = std::count_if(units.begin(), units.end(), [](const PlannedUnit& unit) {
    return unit.control.colourChanges;
  });
  if (changing > 0) {
    report.Note(subName + ": " + std::to_string(changing) +
                " units change colour or contrast within their area; each is drawn in its first "
                "colours");
  }
  return units;
}

DecodedDiscPicture DecodeUnit(const PlannedUnit& unit, const std::string& subName) {
  const VobSubArea& area = *unit.control.area;
  const int32_t width = area.x2 - area.x1 + 1;
  const int32_t height = area.y2 - area.y1 + 1;
  std::vector<uint8_t> indices;
  const VobSubFields fields{*unit.control.topField, *unit.control.bottomField,
                            unit.control.pixelDataEnd};
  if (auto fault = DecodeVobSubFields(*unit.bytes, fields, width, height, indices)) {
    throw TrackError({{subName}, StreamPosition(unit.filepos, unit.startMs) + ": " + *fault});
  }
  DecodedDiscPicture decoded = VobSubPicture(width, height, std::move(indices), unit.inks);
  decoded.left = area.x1;
  decoded.top = area.y1;
  return decoded;
}

}  // namespace

DiscTrack ReadVobSubLanguage(const VobSubIndex& index, const VobSubLanguage& language,
                             std::span<const uint8_t> sub, const std::string& idxName,
                             const std::string& subName, const DiscReadOptions& options,
                             const DiscLimits& limits, Report& report) {
  const FrameSize frame = FrameOf(index, options, limits, idxName);
  UnitPlanner planner(index, sub, frame.width, frame.height);
  const std::vector<PlannedUnit> units = PlanUnits(planner, language, idxName, subName, report);
  DiscTrack track;
  track.frameWidth = frame.width;
  track.frameHeight = frame.height;
  if (IsLanguageCode(language.code)) {
    track.language = language.code;
  } else if (!language.code.empty()) {
    report.Note(idxName + ": line " + std::to_string(language.line) + ": the track's language \"" +
                language.code + "\" is no language code; the track keeps none");
  }
  auto shown = std::make_shared<std::vector<PlannedUnit>>();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const PlannedUnit& unit = units[i];
    const uint32_t endMs = EndOf(units, i);
    if (endMs <= unit.startMs || (options.forcedOnly && !unit.control.forced)) continue;
    track.pictures.push_back({unit.startMs,
                              endMs,
                              unit.control.forced,
                              {subName, static_cast<int32_t>(i + 1)},
                              StreamPosition(unit.filepos, unit.startMs)});
    shown->push_back(unit);
  }
  track.decode = [shown, subName](std::size_t item) { return DecodeUnit((*shown)[item], subName); };
  return track;
}

}  // namespace xsub::track
