#include "track/vobsub/vobsub_picture_list.h"

#include <algorithm>
#include <utility>

#include "track/vobsub/vobsub_picture.h"
#include "track/vobsub/vobsub_rle.h"
#include "track/vobsub/vobsub_unit_decoder.h"

namespace xsub::track {
namespace {

VobSubDecoding DecodeUnit(const VobSubReadUnit& unit) {
  const VobSubArea& area = *unit.control.area;
  const int32_t width = area.x2 - area.x1 + 1;
  const int32_t height = area.y2 - area.y1 + 1;
  std::vector<uint8_t> indices;
  const VobSubFields fields{*unit.control.topField, *unit.control.bottomField,
                            unit.control.pixelDataEnd};
  VobSubDecoding decoding;
  if (auto fault = DecodeVobSubFields(unit.bytes, fields, width, height, indices)) {
    decoding.fault = std::move(fault->message);
    return decoding;
  }
  decoding.picture = VobSubPicture(width, height, std::move(indices), unit.inks);
  decoding.picture->left = area.x1;
  decoding.picture->top = area.y1;
  return decoding;
}

uint64_t PixelsOf(const VobSubReadUnit& unit) {
  const VobSubArea& area = *unit.control.area;
  return uint64_t(area.x2 - area.x1 + 1) * uint64_t(area.y2 - area.y1 + 1);
}

}  // namespace

VobSubPictureList::VobSubPictureList(const std::string& subName, const DiscReadOptions& options,
                                     const DiscLimits& limits)
    : subName_(subName),
      forcedOnly_(options.forcedOnly),
      limits_(limits),
      shown_(std::make_shared<std::vector<std::shared_ptr<const VobSubReadUnit>>>()) {}

void VobSubPictureList::Add(VobSubPlannedUnit unit) {
  if (pending_) Show(*pending_, unit.startMs);
  pending_ = std::move(unit);
}

// The end of a unit: its stop date, but never after the next unit starts; without a stop date,
// the next unit's start, at most the cap after its own.
void VobSubPictureList::Show(const VobSubPlannedUnit& unit, std::optional<uint32_t> nextStartMs) {
  ++units_;
  uint32_t endMs = unit.stopMs.value_or(std::min(kMaxTimeMs, unit.startMs + kOpenEndCapMs));
  if (nextStartMs) endMs = std::min(endMs, *nextStartMs);
  const VobSubControl& control = unit.read->control;
  if (endMs <= unit.startMs || (forcedOnly_ && !control.forced)) return;
  const std::string where = StreamPosition(unit.filepos, unit.startMs);
  // Each line that names a unit counts its pixels: a few bytes of index show one large unit
  // again and again, so the files' sizes do not bound them.
  pixels_ += PixelsOf(*unit.read);
  if (pixels_ > limits_.maxTrackPixels) {
    throw TrackError({{subName_},
                      where + ": the pictures so far hold " + std::to_string(pixels_) +
                          " pixels, more than the " + std::to_string(limits_.maxTrackPixels) +
                          " a track may"});
  }
  if (pictures_.size() == limits_.maxPictures) {
    throw TrackError({{subName_},
                      where + ": the index shows more than the " +
                          std::to_string(limits_.maxPictures) + " pictures a track may"});
  }
  // Notes name where the picture is in the stream: the .idx numbers no events.
  Place source{subName_, units_};
  source.position = where;
  pictures_.push_back({unit.startMs, endMs, control.forced, std::move(source), where});
  packs_.push_back(unit.filepos);
  shown_->push_back(unit.read);
}

void VobSubPictureList::Finish(DiscTrack& track) {
  if (pending_) Show(*pending_, std::nullopt);
  pending_.reset();
  auto decoder = std::make_shared<VobSubUnitDecoder>(
      packs_, [shown = shown_](std::size_t item) { return DecodeUnit(*(*shown)[item]); });
  auto wheres = std::make_shared<std::vector<std::string>>();
  for (const PlannedPicture& picture : pictures_) wheres->push_back(picture.where);
  track.decode = [decoder, wheres, subName = subName_](std::size_t item, DiscPixels pixels) {
    VobSubDecoding decoding = decoder->Decode(item);
    if (!decoding.picture) throw TrackError({{subName}, (*wheres)[item] + ": " + decoding.fault});
    if (pixels == DiscPixels::kRgba) DrawVobSubRgba(decoding.picture->rgba);
    return std::move(*decoding.picture);
  };
  track.pictures = std::move(pictures_);
}

}  // namespace xsub::track
