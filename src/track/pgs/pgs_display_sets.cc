#include "track/pgs/pgs_display_sets.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "track/base/fault.h"
#include "track/pgs/pgs_rle.h"
#include "track/pgs/pgs_segments.h"

namespace xsub::track {
namespace {

constexpr uint8_t kEpochStart = 0x80;
constexpr uint8_t kAcquisitionPoint = 0x40;
constexpr uint8_t kPaletteOnly = 0x80;
constexpr uint8_t kCropped = 0x80;
constexpr uint8_t kForced = 0x40;
constexpr uint8_t kFirstInSequence = 0x80;
constexpr uint8_t kLastInSequence = 0x40;
// Blu-ray players hold eight palettes.
constexpr uint32_t kPaletteCount = 8;

struct PcsObject {
  uint32_t id = 0;
  bool cropped = false;
  bool forced = false;
  int32_t x = 0, y = 0;
  int32_t cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
};

struct Pcs {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t state = 0;
  bool paletteOnly = false;
  uint32_t paletteId = 0;
  std::vector<PcsObject> objects;
};

int32_t I16(std::span<const uint8_t> body, std::size_t at) {
  return static_cast<int32_t>(PgsU16(body, at));
}

MaybeFault ParsePcs(const PgsSegment& segment, Pcs& pcs) {
  const std::span<const uint8_t> body = segment.body;
  if (body.size() < 11) return Fault{"the presentation composition is cut short", segment.offset};
  pcs.width = I16(body, 0);
  pcs.height = I16(body, 2);
  pcs.state = body[7];
  pcs.paletteOnly = (body[8] & kPaletteOnly) != 0;
  pcs.paletteId = body[9];
  const std::size_t count = body[10];
  if (count > kPgsMaxShownObjects) {
    return Fault{"the composition names " + std::to_string(count) + " objects, more than the " +
                     std::to_string(kPgsMaxShownObjects) + " a display set may show",
                 segment.offset};
  }
  std::size_t at = 11;
  for (std::size_t i = 0; i < count; ++i) {
    if (body.size() - at < 8) {
      return Fault{"the presentation composition is cut short", segment.offset};
    }
    PcsObject object;
    object.id = PgsU16(body, at);
    object.cropped = (body[at + 3] & kCropped) != 0;
    object.forced = (body[at + 3] & kForced) != 0;
    object.x = I16(body, at + 4);
    object.y = I16(body, at + 6);
    at += 8;
    if (object.cropped) {
      if (body.size() - at < 8) {
        return Fault{"the presentation composition is cut short", segment.offset};
      }
      object.cropX = I16(body, at);
      object.cropY = I16(body, at + 2);
      object.cropWidth = I16(body, at + 4);
      object.cropHeight = I16(body, at + 6);
      at += 8;
    }
    pcs.objects.push_back(object);
  }
  if (at != body.size()) {
    return Fault{"the presentation composition holds bytes past its objects", segment.offset};
  }
  return std::nullopt;
}

MaybeFault CheckWindows(const PgsSegment& segment) {
  const std::span<const uint8_t> body = segment.body;
  if (body.empty() || body.size() != 1 + std::size_t{body[0]} * 9) {
    return Fault{"the window definition's size does not match its window count", segment.offset};
  }
  if (body[0] > kPgsMaxWindows) {
    return Fault{"the window definition names " + std::to_string(body[0]) +
                     " windows, more than the " + std::to_string(kPgsMaxWindows) +
                     " a display set may have",
                 segment.offset};
  }
  return std::nullopt;
}

std::string SizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// The display set being read, until its end segment.
struct OpenSet {
  uint64_t offset = 0;
  uint32_t pts = 0;
  int32_t number = 0;
  Pcs pcs;
  MaybeFault fault;
};

// A stream that ends inside a display set may be a copy not yet finished: the pictures before
// the cut are whole.
constexpr const char* kCutHint = " (--keep-going converts the pictures before the cut)";

struct PendingObject {
  std::shared_ptr<PgsObject> object;
  std::size_t declared = 0;  // run-length bytes the first segment announced
};

// Reads display sets one after another, keeping the epoch's objects and palettes.
class DisplaySetReader {
 public:
  DisplaySetReader(const std::string& name, const DiscReadOptions& options,
                   const DiscLimits& limits, bool viewStream, Report& report,
                   const std::function<void(PgsComposition&&)>& take)
      : name_(name),
        fallbackWidth_(options.fallbackWidth),
        fallbackHeight_(options.fallbackHeight),
        sourceWidth_(options.sourceWidth),
        sourceHeight_(options.sourceHeight),
        limits_(limits),
        viewStream_(viewStream),
        report_(report),
        take_(take) {}

  PgsFrame Run(PgsSegmentReader& segments) {
    PgsSegment segment;
    while (segments.Next(segment)) Take(segment);
    TellSkipped();
    TellSkippedSets();
    const bool cut = !segments.stop() || segments.cut();
    if (open_) {
      Abandon("the display set is cut short: the stream ends before its end segment" +
              std::string(cut ? kCutHint : ""));
    }
    if (segments.stop()) {
      const uint32_t ms = open_                ? PgsMs(open_->pts)
                          : segments.stopPts() ? PgsMs(*segments.stopPts())
                                               : lastMs_;
      report_.Fail({{name_},
                    StreamPosition(segments.stopOffset(), ms) + ": " + *segments.stop() +
                        (segments.cut() ? kCutHint : "")});
    }
    return frame_;
  }

 private:
  void Fail(const OpenSet& set, const Fault& fault) {
    report_.Fail({{name_},
                  StreamPosition(fault.offset, PgsMs(set.pts)) + ": display set " +
                      std::to_string(set.number) + ": " + fault.message});
  }

  // The open set is left out: for its own fault where it has one, else for reason.
  void Abandon(const std::string& reason) {
    if (open_->fault) {
      Fail(*open_, *open_->fault);
    } else {
      Fail(*open_, Fault{reason, open_->offset});
    }
  }

  void Take(const PgsSegment& segment) {
    if (segment.type == static_cast<uint8_t>(PgsSegmentType::kComposition)) {
      if (open_) Abandon("the display set is cut short: a new one begins before its end");
      Begin(segment);
      return;
    }
    if (setCount_ == 0) {
      if (skipped_++ == 0) firstSkipped_ = segment.offset;
      skippedEnd_ = segment.offset + kPgsSegmentHeaderSize + segment.body.size();
      return;
    }
    if (!open_) {
      report_.Fail({{name_},
                    StreamPosition(segment.offset, PgsMs(segment.pts)) +
                        ": a segment outside any display set (no composition before it)"});
      return;
    }
    if (open_->fault) {
      if (segment.type == static_cast<uint8_t>(PgsSegmentType::kEnd)) Close();
      return;
    }
    MaybeFault fault;
    switch (static_cast<PgsSegmentType>(segment.type)) {
      case PgsSegmentType::kWindow:
        fault = CheckWindows(segment);
        break;
      case PgsSegmentType::kPalette:
        fault = TakePalette(segment);
        break;
      case PgsSegmentType::kObject:
        fault = TakeObject(segment);
        break;
      case PgsSegmentType::kEnd:
        Close();
        return;
      default:
        fault = Fault{"a segment of unknown type " + std::to_string(segment.type), segment.offset};
        break;
    }
    if (fault) open_->fault = std::move(fault);
  }

  // Rips and samples often begin inside a display set; players start at the first composition.
  void TellSkipped() {
    if (skipped_ == 0 || told_) return;
    told_ = true;
    report_.Note(name_ + ": " + std::to_string(skipped_) + " segment" + (skipped_ == 1 ? "" : "s") +
                 " before the first composition (bytes " + std::to_string(firstSkipped_) + " to " +
                 std::to_string(skippedEnd_ - 1) +
                 ") skipped: the stream begins inside a display set");
  }

  void Begin(const PgsSegment& segment) {
    TellSkipped();
    open_.emplace();
    open_->offset = segment.offset;
    open_->pts = segment.pts;
    open_->number = ++setCount_;
    pending_.clear();
    if (auto fault = ParsePcs(segment, open_->pcs)) {
      open_->fault = std::move(fault);
      return;
    }
    if ((open_->pcs.state & kEpochStart) != 0) {
      objects_.clear();
      palettes_ = {};
    }
    // Either sends all that its pictures show: a player can start at it.
    if ((open_->pcs.state & (kEpochStart | kAcquisitionPoint)) != 0) startSeen_ = true;
  }

  MaybeFault TakePalette(const PgsSegment& segment) {
    const std::span<const uint8_t> body = segment.body;
    if (body.size() < 2 || (body.size() - 2) % 5 != 0) {
      return Fault{"the palette definition is not whole entries of 5 bytes", segment.offset};
    }
    const uint32_t id = body[0];
    if (id >= kPaletteCount) {
      return Fault{"palette " + std::to_string(id) + " is out of range (0 to 7)", segment.offset};
    }
    // Entries it does not name keep what earlier sets of the epoch gave them.
    std::optional<PgsPaletteHistory>& palette = palettes_[id];
    if (!palette) palette.emplace();
    for (std::size_t at = 2; at < body.size(); at += 5) {
      palette->Set(body[at], {body[at + 1], body[at + 2], body[at + 3], body[at + 4]});
    }
    return std::nullopt;
  }

  MaybeFault TakeObject(const PgsSegment& segment) {
    const std::span<const uint8_t> body = segment.body;
    if (body.size() < 4) return Fault{"the object definition is cut short", segment.offset};
    const uint32_t id = PgsU16(body, 0);
    const uint8_t sequence = body[3];
    std::size_t codeStart = 4;
    if ((sequence & kFirstInSequence) != 0) {
      if (body.size() < 11) return Fault{"the object definition is cut short", segment.offset};
      const uint32_t declared = PgsU24(body, 4);
      auto object = std::make_shared<PgsObject>();
      object->id = id;
      object->width = I16(body, 7);
      object->height = I16(body, 9);
      object->offset = segment.offset;
      if (auto fault = CheckObjectSize(*object, declared)) return fault;
      pending_[id] = {std::move(object), declared - 4};
      codeStart = 11;
    }
    const auto found = pending_.find(id);
    if (found == pending_.end()) {
      return Fault{"object " + std::to_string(id) + " continues without a first segment",
                   segment.offset};
    }
    PendingObject& pending = found->second;
    const std::span<const uint8_t> code = body.subspan(codeStart);
    if (code.size() > pending.declared - pending.object->code.size()) {
      return Fault{"object " + std::to_string(id) + " has more data than the " +
                       std::to_string(pending.declared) + " bytes it announced",
                   segment.offset};
    }
    PgsObject& object = *pending.object;
    if (viewStream_ && object.code.empty() && object.joined.empty()) {
      object.code = code;
    } else {
      if (object.joined.empty()) object.joined.assign(object.code.begin(), object.code.end());
      object.joined.insert(object.joined.end(), code.begin(), code.end());
      object.code = object.joined;
    }
    if ((sequence & kLastInSequence) == 0) return std::nullopt;
    if (pending.object->code.size() != pending.declared) {
      return Fault{"object " + std::to_string(id) + " ends after " +
                       std::to_string(pending.object->code.size()) + " of the " +
                       std::to_string(pending.declared) + " bytes it announced",
                   segment.offset};
    }
    objects_[id] = std::move(pending.object);
    pending_.erase(found);
    return std::nullopt;
  }

  MaybeFault CheckObjectSize(const PgsObject& object, uint32_t declared) const {
    const std::string size = SizeText(object.width, object.height);
    if (object.width < 1 || object.height < 1 || object.width > limits_.maxFrameWidth ||
        object.height > limits_.maxFrameHeight) {
      return Fault{"object " + std::to_string(object.id) + " of " + size +
                       " is refused (1 x 1 to " +
                       SizeText(limits_.maxFrameWidth, limits_.maxFrameHeight) + ")",
                   object.offset};
    }
    if (declared < 4 || declared - 4 < PgsMinimumRleBytes(object.width, object.height)) {
      return Fault{"object " + std::to_string(object.id) + " of " + size + " is refused: its " +
                       std::to_string(declared < 4 ? 0 : declared - 4) +
                       " bytes of run-length code cannot cover its lines",
                   object.offset};
    }
    return std::nullopt;
  }

  void Close() {
    OpenSet set = std::move(*open_);
    open_.reset();
    lastMs_ = PgsMs(set.pts);
    if (set.fault) return Fail(set, *set.fault);
    if (!pending_.empty()) {
      return Fail(set, Fault{"object " + std::to_string(pending_.begin()->first) +
                                 " is cut short: its last segment never comes",
                             set.offset});
    }
    if (MaybeFault fault = SetFrame(set)) return Fail(set, *fault);
    PgsComposition composition;
    composition.offset = set.offset;
    composition.pts = set.pts;
    composition.number = set.number;
    composition.paletteUpdate = set.pcs.paletteOnly;
    std::vector<PcsObject> shown = set.pcs.objects;
    // A palette update that names no objects shows the ones before it anew.
    if (set.pcs.paletteOnly && shown.empty()) shown = lastObjects_;
    if (!startSeen_ && ShowsUndefined(shown, set.pcs.paletteId)) return SkipBeforeStart(set);
    for (const PcsObject& object : shown) {
      if (auto fault = Resolve(object, composition)) return Fail(set, *fault);
    }
    if (!composition.objects.empty()) {
      const uint32_t id = set.pcs.paletteId;
      if (id >= kPaletteCount || !palettes_[id]) {
        return Fail(set, Fault{"it shows palette " + std::to_string(set.pcs.paletteId) +
                                   ", never defined (the stream may begin inside an epoch)",
                               set.offset});
      }
      composition.palette = palettes_[id]->Version();
    }
    lastObjects_ = shown;
    take_(std::move(composition));
  }

  bool ShowsUndefined(const std::vector<PcsObject>& shown, uint32_t paletteId) const {
    if (shown.empty()) return false;
    if (paletteId >= kPaletteCount || !palettes_[paletteId]) return true;
    return std::any_of(shown.begin(), shown.end(),
                       [&](const PcsObject& object) { return !objects_.contains(object.id); });
  }

  // A stream cut from a longer one may begin inside an epoch: its first sets show what came
  // before the cut, and players show nothing of them until a set that sends all it shows.
  void SkipBeforeStart(const OpenSet& set) {
    if (skippedSets_.count++ == 0)
      skippedSets_.first = set.number, skippedSets_.offset = set.offset;
    skippedSets_.last = set.number;
  }

  void TellSkippedSets() {
    const SkippedSets& sets = skippedSets_;
    if (sets.count == 0) return;
    const bool one = sets.count == 1;
    // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string here.
    std::string note = name_;
    note.append(": display set").append(one ? " " : "s ").append(std::to_string(sets.first));
    if (!one) note.append(" to ").append(std::to_string(sets.last));
    note.append(" (from byte ").append(std::to_string(sets.offset));
    note.append("), before the first epoch start, show").append(one ? "s" : "");
    note.append(" objects or palettes never defined and ").append(one ? "is" : "are");
    note.append(" skipped: the stream begins inside an epoch");
    report_.Note(std::move(note));
  }

  MaybeFault SetFrame(const OpenSet& set) {
    const Pcs& pcs = set.pcs;
    int32_t width = pcs.width, height = pcs.height;
    if (sourceWidth_ > 0) width = sourceWidth_, height = sourceHeight_;
    if (width == 0 && height == 0) width = fallbackWidth_, height = fallbackHeight_;
    if (width < 1 || height < 1) {
      return Fault{"the composition names no frame size; give one with --frame", set.offset};
    }
    if (width > limits_.maxFrameWidth || height > limits_.maxFrameHeight) {
      return Fault{"a frame of " + SizeText(width, height) + " is refused (at most " +
                       SizeText(limits_.maxFrameWidth, limits_.maxFrameHeight) + ")",
                   set.offset};
    }
    if (frame_.width == 0) {
      frame_ = {width, height};
    } else if (width != frame_.width || height != frame_.height) {
      return Fault{"its frame of " + SizeText(width, height) + " is not the stream's " +
                       SizeText(frame_.width, frame_.height),
                   set.offset};
    }
    return std::nullopt;
  }

  MaybeFault Resolve(const PcsObject& wanted, PgsComposition& composition) const {
    const auto found = objects_.find(wanted.id);
    if (found == objects_.end()) {
      return Fault{"it shows object " + std::to_string(wanted.id) +
                       ", never defined (the stream may begin inside an epoch)",
                   composition.offset};
    }
    const PgsObject& object = *found->second;
    PgsShownObject shown{found->second, wanted.x,      wanted.y,     0, 0,
                         object.width,  object.height, wanted.forced};
    if (wanted.cropped) {
      shown.cropX = wanted.cropX, shown.cropY = wanted.cropY;
      shown.cropWidth = wanted.cropWidth, shown.cropHeight = wanted.cropHeight;
      if (shown.cropWidth < 1 || shown.cropHeight < 1 ||
          shown.cropX + shown.cropWidth > object.width ||
          shown.cropY + shown.cropHeight > object.height) {
        return Fault{"its crop of object " + std::to_string(wanted.id) + " (" +
                         SizeText(shown.cropWidth, shown.cropHeight) + " at " +
                         std::to_string(shown.cropX) + "," + std::to_string(shown.cropY) +
                         ") reaches outside the " + SizeText(object.width, object.height) +
                         " object",
                     composition.offset};
      }
    }
    if (shown.x + shown.cropWidth > frame_.width || shown.y + shown.cropHeight > frame_.height) {
      return Fault{
          "object " + std::to_string(wanted.id) + " (" +
              SizeText(shown.cropWidth, shown.cropHeight) + " at " + std::to_string(shown.x) + "," +
              std::to_string(shown.y) + ") reaches outside the " +
              SizeText(frame_.width, frame_.height) +
              " frame; where the stream names the wrong one, give the video's real frame with "
              "--source-frame WxH",
          composition.offset};
    }
    composition.objects.push_back(std::move(shown));
    return std::nullopt;
  }

  const std::string& name_;
  const int32_t fallbackWidth_;
  const int32_t fallbackHeight_;
  const int32_t sourceWidth_;
  const int32_t sourceHeight_;
  const DiscLimits& limits_;
  const bool viewStream_;
  Report& report_;
  const std::function<void(PgsComposition&&)>& take_;
  PgsFrame frame_;
  std::optional<OpenSet> open_;
  int32_t setCount_ = 0;
  uint32_t lastMs_ = 0;
  // Segments before the first composition, told in one note.
  uint64_t skipped_ = 0;
  uint64_t firstSkipped_ = 0;
  uint64_t skippedEnd_ = 0;
  bool told_ = false;
  // Sets before the first that a player can start at, showing what came before the stream.
  bool startSeen_ = false;
  struct SkippedSets {
    uint64_t count = 0;
    int32_t first = 0;
    int32_t last = 0;
    uint64_t offset = 0;  // of the first
  } skippedSets_;
  std::map<uint32_t, std::shared_ptr<const PgsObject>> objects_;
  std::array<std::optional<PgsPaletteHistory>, kPaletteCount> palettes_;
  std::map<uint32_t, PendingObject> pending_;
  std::vector<PcsObject> lastObjects_;
};

}  // namespace

uint32_t PgsMs(uint32_t pts) { return static_cast<uint32_t>((uint64_t{pts} + 45) / 90); }

PgsFrame ReadPgsCompositions(PgsSegmentReader& segments, const std::string& name,
                             const DiscReadOptions& options, const DiscLimits& limits,
                             bool viewStream, Report& report,
                             const std::function<void(PgsComposition&&)>& take) {
  return DisplaySetReader(name, options, limits, viewStream, report, take).Run(segments);
}

}  // namespace xsub::track
