#include "track/base/video_format.h"

namespace xsub::track {
namespace {

struct NamedSize {
  const char* name;
  FrameSize size;
};

// Writers pick the first name of a size. 2160p is the frame of UHD discs, whose PGS streams
// name 3840 x 2160.
constexpr NamedSize kNamedSizes[] = {
    {"2160p", {3840, 2160}}, {"1080p", {1920, 1080}}, {"1080i", {1920, 1080}},
    {"720p", {1280, 720}},   {"576i", {720, 576}},    {"576p", {720, 576}},
    {"480i", {720, 480}},    {"480p", {720, 480}},
};

int64_t Area(FrameSize size) { return int64_t{size.width} * size.height; }

}  // namespace

std::optional<FrameSize> FrameSizeOfVideoFormat(std::string_view name) {
  for (const NamedSize& named : kNamedSizes) {
    if (name == named.name) return named.size;
  }
  return std::nullopt;
}

std::optional<std::string> VideoFormatOfFrameSize(FrameSize size) {
  for (const NamedSize& named : kNamedSizes) {
    if (named.size.width == size.width && named.size.height == size.height) return named.name;
  }
  return std::nullopt;
}

std::optional<std::string> VideoFormatHolding(FrameSize size) {
  const NamedSize* best = nullptr;
  for (const NamedSize& named : kNamedSizes) {
    if (named.size.width < size.width || named.size.height < size.height) continue;
    if (best == nullptr || Area(named.size) < Area(best->size)) best = &named;
  }
  if (best == nullptr) return std::nullopt;
  return best->name;
}

const char* UsualFrameRate(FrameSize size) {
  switch (size.height) {
    case 480:
      return "29.97";
    case 576:
      return "25";
    default:
      return "23.976";
  }
}

}  // namespace xsub::track
