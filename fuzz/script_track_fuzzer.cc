// The whole script path on any bytes: SubRip or ASS (the first byte chooses, and the frame
// rate), through libass, the colour reducer and the packet encoder into a small frame, in
// keep-going mode. Whatever the script, the track has pictures in time order that do not
// overlap, lie inside the frame and decode from their packets to their own size and times, and
// their number stays within what the caps allow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "xsub.hpp"
#include "xsub/track.hpp"

namespace xsub::fuzz {
namespace {

constexpr int32_t kFrameWidth = 192;
constexpr int32_t kFrameHeight = 108;
// The renderings a track may make of moving pictures, beside one a timeline interval; an
// interval is cut at most at every event's start and end.
constexpr std::size_t kMostPictures = 100000 + 2 * 64 * 1024;

const track::Reduce& Reducer() {
  static const track::Reduce reduce = track::PictureByPictureReducer();
  return reduce;
}

void CheckPicture(const track::EncodedPicture& picture) {
  XSUB_FUZZ_CHECK(picture.startMs < picture.endMs, "a picture from %u to %u ms", picture.startMs,
                  picture.endMs);
  const Result<Header> header = ParseHeader(picture.packet.bytes());
  XSUB_FUZZ_CHECK(header.has_value(), "a packet whose header does not read");
  XSUB_FUZZ_CHECK(header->interval && header->interval->startMs == picture.startMs &&
                      header->interval->endMs == picture.endMs,
                  "the packet's times are not the picture's");
  XSUB_FUZZ_CHECK(picture.left >= 0 && picture.top >= 0 &&
                      picture.left + header->width <= kFrameWidth &&
                      picture.top + header->height <= kFrameHeight,
                  "a picture %u x %u at (%d, %d) outside the frame", header->width, header->height,
                  picture.left, picture.top);
  const Result<IndexImage> image = Decode(picture.packet);
  XSUB_FUZZ_CHECK(image.has_value(), "a packet that does not decode: %s",
                  image.error().message.c_str());
  XSUB_FUZZ_CHECK(image->width == header->width && image->height == header->height,
                  "decoded to another size");
}

void CheckTrack(const track::EncodedTrack& encoded) {
  XSUB_FUZZ_CHECK(encoded.pictures.size() <= kMostPictures, "%zu pictures",
                  encoded.pictures.size());
  uint32_t lastEnd = 0;
  for (const track::EncodedPicture& picture : encoded.pictures) {
    XSUB_FUZZ_CHECK(picture.startMs >= lastEnd, "a picture at %u ms before the last end at %u",
                    picture.startMs, lastEnd);
    CheckPicture(picture);
    lastEnd = picture.endMs;
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  if (size < 1) return 0;
  const bool ass = (data[0] & 1) != 0;
  track::RenderOptions options;
  options.frameWidth = fuzz::kFrameWidth;
  options.frameHeight = fuzz::kFrameHeight;
  options.fps = (data[0] & 2) != 0 ? 25 : 1000;
  options.jobs = (data[0] & 4) != 0 ? 2 : 1;
  const fuzz::ExactBlock input(data + 1, size - 1);
  track::Report report;
  report.keepGoing = true;
  try {
    const std::span<const uint8_t> bytes(input.data(), input.size());
    const track::EncodedTrack encoded =
        ass ? track::ConvertAss(bytes, "in.ass", options, fuzz::Reducer(), report)
            : track::ConvertSubrip(bytes, "in.srt", options, fuzz::Reducer(), report);
    XSUB_FUZZ_CHECK(encoded.frameWidth == fuzz::kFrameWidth, "another frame");
    fuzz::CheckTrack(encoded);
  } catch (const track::TrackError& error) {
    XSUB_FUZZ_CHECK(!error.problem().message.empty(), "a refusal without a reason");
  }
  return 0;
}
