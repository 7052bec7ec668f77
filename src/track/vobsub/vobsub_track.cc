#include "track/vobsub/vobsub_track.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/text.h"
#include "common/time.h"
#include "track/base/fault.h"
#include "track/base/language.h"
#include "track/vobsub/vobsub_control.h"
#include "track/vobsub/vobsub_picture_list.h"
#include "track/vobsub/vobsub_stream.h"
#include "track/vobsub/vobsub_unit.h"

namespace xsub::track {
namespace {

using ReadUnit = VobSubReadUnit;
using PlannedUnit = VobSubPlannedUnit;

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
  UnitPlanner(const VobSubIndex& index, std::span<const uint8_t> sub, int32_t track,
              int32_t frameWidth, int32_t frameHeight)
      : index_(index),
        sub_(sub),
        track_(track),
        frameWidth_(frameWidth),
        frameHeight_(frameHeight) {}

  // Returns why the unit at entry cannot be shown.
  MaybeFault Plan(const VobSubEntry& entry, PlannedUnit& unit) {
    unit.read = Read(entry.filepos);
    unit.filepos = entry.filepos;
    if (unit.read->fault) return unit.read->fault;
    const VobSubControl& control = unit.read->control;
    unit.startMs = entry.ms + VobSubDateMs(*control.startDate);
    if (unit.startMs > kMaxTimeMs) {
      return Fault{std::string("it starts at ") + common::kHundredHoursOrMore, entry.filepos};
    }
    if (control.stopDate && *control.stopDate != kVobSubNoEndDate) {
      unit.stopMs = std::min(kMaxTimeMs, entry.ms + VobSubDateMs(*control.stopDate));
    }
    return std::nullopt;
  }

 private:
  // Index lines naming the same pack share its unit, read once.
  std::shared_ptr<const ReadUnit> Read(uint64_t filepos) {
    std::shared_ptr<const ReadUnit>& known = read_[filepos];
    if (known != nullptr) return known;
    auto unit = std::make_shared<ReadUnit>();
    unit->fault = ReadAt(filepos, *unit);
    if (unit->fault) unit->bytes = {};
    known = unit;
    return known;
  }

  MaybeFault ReadAt(uint64_t filepos, ReadUnit& unit) const {
    SubpictureUnit read;
    if (MaybeFault fault = ReadSubpictureUnit(sub_, filepos, track_, read)) return fault;
    unit.bytes = std::move(read.bytes);
    const auto atPack = [filepos](std::string message) {
      return Fault{std::move(message), filepos};
    };
    if (MaybeFault fault = ReadVobSubControl(unit.bytes, unit.control)) {
      return atPack(std::move(fault->message));
    }
    const VobSubControl& control = unit.control;
    if (!control.startDate) return atPack("the unit never starts its display");
    if (control.stopDate && *control.stopDate < *control.startDate) {
      return atPack("the unit stops before it starts");
    }
    if (!control.area) return atPack("the unit gives no display area");
    if (!control.topField) return atPack("the unit gives no field offsets");
    if (MaybeFault fault = CheckArea(*control.area, filepos)) {
      unit.outsideFrame =
          control.area->x2 >= control.area->x1 && control.area->y2 >= control.area->y1;
      return fault;
    }
    return TakeInks(unit, filepos);
  }

  MaybeFault CheckArea(const VobSubArea& area, uint64_t filepos) const {
    if (area.x2 < area.x1 || area.y2 < area.y1) {
      return Fault{"the display area's right or bottom comes before its left or top", filepos};
    }
    if (area.x2 >= frameWidth_ || area.y2 >= frameHeight_) {
      return Fault{"the display area, " + SizeText(area.x2 - area.x1 + 1, area.y2 - area.y1 + 1) +
                       " at " + std::to_string(area.x1) + "," + std::to_string(area.y1) +
                       ", reaches outside the " + SizeText(frameWidth_, frameHeight_) + " frame",
                   filepos};
    }
    return std::nullopt;
  }

  MaybeFault TakeInks(ReadUnit& unit, uint64_t filepos) const {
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
        return Fault{"index " + std::to_string(ink) + " shows palette entry " +
                         std::to_string(entry) + ", out of the " +
                         std::to_string(index_.paletteCount) + " the index gives",
                     filepos};
      }
      unit.inks.colors[ink] = index_.palette[entry];
    }
    return std::nullopt;
  }

  const VobSubIndex& index_;
  std::span<const uint8_t> sub_;
  const int32_t track_;
  const int32_t frameWidth_;
  const int32_t frameHeight_;
  std::map<uint64_t, std::shared_ptr<const ReadUnit>> read_;
};

struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
  const char* from = "the index states";  // where the frame comes from, for messages
};

FrameSize FrameOf(const VobSubIndex& index, const DiscReadOptions& options,
                  const DiscLimits& limits, const std::string& name) {
  FrameSize frame{index.frameWidth, index.frameHeight};
  if (options.sourceWidth > 0) {
    frame = {options.sourceWidth, options.sourceHeight, "given by --source-frame"};
  }
  if (frame.width == 0) frame = {options.fallbackWidth, options.fallbackHeight, "given by --frame"};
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
                return common::EqualsCaseBlind(l.code, options.language);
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

// Units whose display areas reach outside the frame: a wrong "size:" in front of HD pictures
// makes every unit one, so they are told in one line.
class OutsideFrame {
 public:
  void Add(const PlannedUnit& unit, uint32_t ms) {
    const VobSubArea& area = *unit.read->control.area;
    if (count_++ == 0) {
      first_ = StreamPosition(unit.filepos, ms) + ", " +
               SizeText(area.x2 - area.x1 + 1, area.y2 - area.y1 + 1) + " at " +
               std::to_string(area.x1) + "," + std::to_string(area.y1);
    }
    width_ = std::max(width_, area.x2 + 1);
    height_ = std::max(height_, area.y2 + 1);
  }

  // Refused whatever keep-going says once no unit is left to show: converting none helps nobody.
  void Tell(const std::string& idxName, const FrameSize& frame, std::size_t lines, bool noneLeft,
            Report& report) const {
    if (count_ == 0) return;
    Problem problem{{idxName},
                    std::to_string(count_) + " of the " + std::to_string(lines) +
                        " units reach outside the " + SizeText(frame.width, frame.height) +
                        " frame " + frame.from + " (the first at " + first_ +
                        "); their pictures need a frame of at least " + SizeText(width_, height_) +
                        ": give the video's real frame with --source-frame WxH" + Example()};
    if (noneLeft) throw TrackError(std::move(problem));
    report.Fail(std::move(problem));
  }

 private:
  // The smallest of the usual video frames that holds every picture.
  std::string Example() const {
    constexpr std::pair<int32_t, int32_t> kFrames[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    for (const auto& [width, height] : kFrames) {
      if (width_ <= width && height_ <= height) {
        return ", such as --source-frame " + std::to_string(width) + "x" + std::to_string(height);
      }
    }
    return "";
  }

  std::size_t count_ = 0;
  std::string first_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// One note for each kind of unit that is shown other than it says.
class UnitNotes {
 public:
  void Add(const PlannedUnit& unit) {
    changing_ += unit.read->control.colourChanges ? 1 : 0;
    unended_ += unit.read->control.stopDate == kVobSubNoEndDate ? 1 : 0;
  }

  void Tell(const std::string& subName, Report& report) const {
    if (changing_ > 0) {
      report.Note(subName + ": " + std::to_string(changing_) +
                  " units change colour or contrast within their area; each is drawn in its "
                  "first colours");
    }
    if (unended_ > 0) {
      report.Note(subName + ": " + std::to_string(unended_) +
                  " units stop at the largest date (745.6 s), which encoders that know no end "
                  "write: each is shown until the next starts, at most " +
                  std::to_string(kOpenEndCapMs / 1000) + " s");
    }
  }

 private:
  std::size_t changing_ = 0;
  std::size_t unended_ = 0;
};

// The units of the language's index lines that can be shown, in time order, into pictures;
// the others told.
void PlanPictures(UnitPlanner& planner, const VobSubLanguage& language, const std::string& idxName,
                  const std::string& subName, const FrameSize& frame, VobSubPictureList& pictures,
                  Report& report) {
  OutsideFrame outside;
  UnitNotes notes;
  std::optional<uint32_t> lastStartMs;
  for (const VobSubEntry& entry : language.entries) {
    const std::string unitName = ": the unit of " + idxName + " line " + std::to_string(entry.line);
    PlannedUnit unit;
    if (auto fault = planner.Plan(entry, unit)) {
      if (unit.read->outsideFrame) {
        outside.Add(unit, entry.ms);
        continue;
      }
      report.Fail(
          {{subName}, StreamPosition(entry.filepos, entry.ms) + unitName + ": " + fault->message});
      continue;
    }
    // A start date may put a unit after the next one's timestamp; a track's pictures follow
    // one another.
    if (lastStartMs && unit.startMs < *lastStartMs) {
      report.Fail({{subName},
                   StreamPosition(entry.filepos, unit.startMs) + unitName +
                       ": it starts before the unit before it, at " + TimeText(*lastStartMs)});
      continue;
    }
    lastStartMs = unit.startMs;
    notes.Add(unit);
    pictures.Add(std::move(unit));
  }
  outside.Tell(idxName, frame, language.entries.size(), !lastStartMs, report);
  notes.Tell(subName, report);
}

}  // namespace

DiscTrack ReadVobSubLanguage(const VobSubIndex& index, const VobSubLanguage& language,
                             std::span<const uint8_t> sub, const std::string& idxName,
                             const std::string& subName, const DiscReadOptions& options,
                             const DiscLimits& limits, Report& report) {
  const FrameSize frame = FrameOf(index, options, limits, idxName);
  DiscTrack track;
  track.frameWidth = frame.width;
  track.frameHeight = frame.height;
  if (IsLanguageCode(language.code)) {
    track.language = language.code;
  } else if (!language.code.empty()) {
    report.Note(idxName + ": line " + std::to_string(language.line) + ": the track's language \"" +
                language.code + "\" is no language code; the track keeps none");
  }
  UnitPlanner planner(index, sub, language.index, frame.width, frame.height);
  VobSubPictureList pictures(subName, options, limits);
  PlanPictures(planner, language, idxName, subName, frame, pictures, report);
  pictures.Finish(track);
  return track;
}

}  // namespace xsub::track
