// Image tracks in and out: BDN XML with its PNGs to timed pictures, and a track directory back
// to PNGs and an index that subtitle editors open.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "track/bdn_timecode.h"
#include "track/bdn_video_format.h"
#include "track/bdn_xml_reader.h"
#include "track/files.h"
#include "track/packet_pixels.h"
#include "track/png_codec.h"
#include "track/rgba_canvas.h"
#include "track/staging_directory.h"
#include "track/timeline.h"
#include "track/xml_tree.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

// No picture of a packet is larger than the header's 65535 x 65535, and a PNG claiming more
// pixels than a frame of 8K by 8K would only exhaust memory.
constexpr uint64_t kMaxPngPixels = uint64_t{8192} * 8192;

// The PNG decoder's fault with the name of the file it was read from: "0003.png: not a PNG
// image".
RgbaPicture DecodePngNamed(std::span<const uint8_t> bytes, const Place& place,
                           const std::string& name) {
  try {
    return DecodePng(bytes, place, kMaxPngPixels);
  } catch (const TrackError& error) {
    throw TrackError({place, name + ": " + error.problem().message});
  }
}

// One decoded PNG and the position in BdnIndex::events of the event it belongs to; graphics of one
// event share that number.
struct LoadedGraphic {
  std::size_t event;
  PlacedPicture picture;
};

std::vector<LoadedGraphic> LoadGraphics(const BdnIndex& index, const std::filesystem::path& base,
                                        Report& report) {
  std::vector<LoadedGraphic> graphics;
  for (std::size_t i = 0; i < index.events.size(); ++i) {
    const BdnEvent& event = index.events[i];
    std::vector<LoadedGraphic> ofEvent;
    bool failed = false;
    for (const BdnGraphic& graphic : event.graphics) {
      // Faults of a PNG are told at the <Graphic> that names it, where they can be put right.
      const Place place{event.place.file, event.place.event, graphic.line};
      const std::filesystem::path file = base / std::filesystem::u8path(graphic.file);
      try {
        const std::vector<uint8_t> bytes = ReadFileBytes(file, place, graphic.file, kMaxPngBytes);
        RgbaPicture picture = DecodePngNamed(bytes, place, graphic.file);
        if (picture.width != graphic.width || picture.height != graphic.height) {
          report.Fail({place, graphic.file + " is " + std::to_string(picture.width) + " x " +
                                  std::to_string(picture.height) + ", the <Graphic> says " +
                                  std::to_string(graphic.width) + " x " +
                                  std::to_string(graphic.height)});
          failed = true;
          break;
        }
        ofEvent.push_back({i, {graphic.x, graphic.y, std::move(picture)}});
      } catch (const TrackError& error) {
        report.Fail(error.problem());
        failed = true;
        break;
      }
    }
    if (failed) continue;
    for (LoadedGraphic& graphic : ofEvent) graphics.push_back(std::move(graphic));
  }
  return graphics;
}

// Turns the number into text so that ParseFrameRate alone decides which rates exist: 24000.0 /
// 1001 prints as "23.976" and 25 as "25.000", which the tolerance there accepts.
std::optional<FrameRate> RateOfFps(double fps, bool dropFrame) {
  // Written as a negated range so that NaN is refused too; the upper bound keeps the printed text
  // short.
  if (!(fps > 0 && fps < 1000)) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", fps);
  return ParseFrameRate(text, dropFrame);
}

std::string PngName(const std::string& title, std::size_t index) {
  char number[32];
  // Numbers start at 1 and have at least four digits: title "movie" and index 0 give
  // "movie_0001.png", and index 9999 gives "movie_10000.png".
  std::snprintf(number, sizeof number, "_%04zu.png", index + 1);
  return title + number;
}

// The title becomes the start of the PNG names and the name of the index, so a slash in it would
// point outside the output directory.
void CheckTitle(const std::string& title, const std::filesystem::path& directory) {
  if (title.empty() || title == "." || title == ".." ||
      title.find_first_of("/\\") != std::string::npos) {
    throw TrackError({{directory.string()},
                      "the title \"" + title + "\" cannot name files: empty, or with a slash"});
  }
}

// A packet whose picture is not the manifest's, or is empty, was damaged after it was written;
// its PNG would be wrong or could not be written at all.
void CheckPictureSize(const DecodedPacket& decoded, const PacketEntry& entry, const Place& place) {
  const std::string size = std::to_string(decoded.width) + " x " + std::to_string(decoded.height);
  if (decoded.width != entry.geometry.width || decoded.height != entry.geometry.height) {
    throw TrackError({place, "the packet's picture is " + size + ", the manifest says " +
                                 std::to_string(entry.geometry.width) + " x " +
                                 std::to_string(entry.geometry.height)});
  }
  // Reached when packet and manifest agree on the size, so this catches a zero that both of them
  // hold.
  if (decoded.width == 0 || decoded.height == 0) {
    throw TrackError({place, "the packet's picture is " + size + ": no PNG can hold it"});
  }
}

// The packet is checked again as it is decoded, since the directory may change after it was
// read: nothing is drawn that its entry and the frame do not allow.
DecodedPacket DecodeChecked(const std::vector<uint8_t>& bytes, const PacketEntry& entry,
                            const Place& place) {
  if (const std::vector<std::string> faults = PacketFaults(entry, bytes); !faults.empty()) {
    throw TrackError({place, faults.front()});
  }
  DecodedPacket decoded = DecodePacket(bytes, place);
  CheckPictureSize(decoded, entry, place);
  return decoded;
}

}  // namespace

Track ReadBdnXml(const std::filesystem::path& file, const BdnReadOptions& options, Report& report) {
  const std::string name = file.string();
  const std::vector<uint8_t> bytes = ReadFileBytes(file, kMaxIndexBytes);
  const BdnIndex index = ParseBdnIndex(bytes, name, options, report);
  const std::vector<LoadedGraphic> graphics = LoadGraphics(index, file.parent_path(), report);
  if (graphics.empty()) throw TrackError({{name}, "no event of the index could be read"});

  // Events may overlap like a script's, and are cut into intervals the same way.
  std::vector<TimedItem> items;
  for (const LoadedGraphic& graphic : graphics) {
    items.push_back({index.events[graphic.event].startMs, index.events[graphic.event].endMs});
  }
  Track track;
  track.frameWidth = index.frameWidth;
  track.frameHeight = index.frameHeight;
  for (const TimelineInterval& interval : SplitTimeline(items).intervals) {
    std::vector<const PlacedPicture*> shown;
    for (const uint32_t item : interval.active) shown.push_back(&graphics[item].picture);
    PlacedPicture composed = ComposePictures(shown);
    track.pictures.push_back({interval.startMs, interval.endMs, composed.left, composed.top,
                              std::move(composed.picture),
                              index.events[graphics[interval.active.front()].event].place});
  }
  return track;
}

void WriteBdnXml(const std::filesystem::path& trackDirectory,
                 const std::filesystem::path& directory, const BdnWriteOptions& options,
                 Report& report) {
  CheckTitle(options.title, directory);
  const std::optional<FrameRate> rate = RateOfFps(options.fps, options.dropFrame);
  if (!rate) {
    throw TrackError({{directory.string()},
                      "frame rate " + std::to_string(options.fps) +
                          (options.dropFrame ? " with drop-frame" : "") +
                          " is none of 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 (drop-frame at "
                          "29.97 and 59.94 only)"});
  }
  const Manifest manifest = ReadTrackDirectory(trackDirectory);
  std::optional<std::string> videoFormat =
      VideoFormatOfFrameSize({manifest.frameWidth, manifest.frameHeight});
  if (!videoFormat) {
    report.Note(directory.string() + ": BDN names no frame of " +
                std::to_string(manifest.frameWidth) + " x " + std::to_string(manifest.frameHeight) +
                "; the index says 1080p");
    videoFormat = "1080p";
  }

  StagingDirectory staging(directory);
  std::string events;
  std::string firstIn, lastOut;
  for (std::size_t i = 0; i < manifest.packets.size(); ++i) {
    const PacketEntry& entry = manifest.packets[i];
    const std::filesystem::path packetFile = trackDirectory / entry.file;
    const Place place{packetFile.string(), static_cast<int32_t>(i + 1)};
    const DecodedPacket decoded = DecodeChecked(
        ReadFileInDirectory(trackDirectory, entry.file, place, kMaxPacketBytes), entry, place);
    std::vector<Rgba> palette = {{0, 0, 0, 0}};
    for (std::size_t index = 1; index < 4; ++index) {
      const Color& color = decoded.header.palette[index];
      palette.push_back({color[0], color[1], color[2], 255});
    }
    const std::string png = PngName(options.title, i);
    staging.Write(png, EncodePalettedPng(decoded.width, decoded.height, decoded.indices, palette,
                                         {png, static_cast<int32_t>(i + 1)}));
    if (options.progress) options.progress(i + 1, manifest.packets.size());
    const int64_t inFrame = MsToFrame(entry.startMs, *rate);
    const int64_t outFrame = MsToFrame(entry.endMs, *rate);
    if (outFrame == inFrame) {
      report.Note(entry.file + ": shown for less than half a frame; InTC and OutTC are equal");
    }
    const std::string inTc = FormatTimecode(inFrame, *rate);
    const std::string outTc = FormatTimecode(outFrame, *rate);
    if (i == 0) firstIn = inTc;
    lastOut = outTc;
    events += "    <Event InTC=\"" + inTc + "\" OutTC=\"" + outTc +
              "\" Forced=\"False\">\n      <Graphic Width=\"" + std::to_string(decoded.width) +
              "\" Height=\"" + std::to_string(decoded.height) + "\" X=\"" +
              std::to_string(entry.geometry.left) + "\" Y=\"" + std::to_string(entry.geometry.top) +
              "\">" + EscapeXml(png) + "</Graphic>\n    </Event>\n";
  }
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BDN Version=\"0.93\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:noNamespaceSchemaLocation=\"BD-03-006-0093b BDN File Format.xsd\">\n"
      "  <Description>\n"
      "    <Name Title=\"" +
      EscapeXml(options.title) + "\" Content=\"\"/>\n    <Language Code=\"" +
      EscapeXml(options.language) + "\"/>\n    <Format VideoFormat=\"" + *videoFormat +
      "\" FrameRate=\"" + FrameRateText(*rate) + "\" DropFrame=\"" +
      (rate->dropFrame ? "True" : "False") +
      "\"/>\n    <Events Type=\"Graphic\" FirstEventInTC=\"" + firstIn + "\" LastEventOutTC=\"" +
      lastOut + "\" NumberofEvents=\"" + std::to_string(manifest.packets.size()) +
      "\"/>\n  </Description>\n  <Events>\n" + events + "  </Events>\n</BDN>\n";
  staging.Write(options.title + ".xml", {reinterpret_cast<const uint8_t*>(xml.data()), xml.size()});
  staging.Commit();
}

}  // namespace xsub::track
