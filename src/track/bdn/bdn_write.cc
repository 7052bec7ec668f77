// A track directory back to PNGs and a BDN XML index that subtitle editors open, written so that
// the reader of this library takes it back: every event at least a frame long, every time below
// 100 hours, every graphic inside the frame (which reading the track directory has checked).
#include "xsub/track/bdn_write.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "track/base/files.h"
#include "track/base/language.h"
#include "track/base/video_format.h"
#include "track/bdn/timecode.h"
#include "track/bdn/xml_tree.h"
#include "track/directory/output.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/png_at_place.h"

namespace xsub::track {
namespace {

std::optional<FrameRate> RateOfFps(double fps, bool dropFrame) {
  if (!(fps > 0 && fps < 1000)) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", fps);
  return ParseFrameRate(text, dropFrame);
}

// The rate asked for, or the usual one of the index's VideoFormat.
FrameRate RateOf(const BdnWriteOptions& options, const std::string& videoFormat,
                 const std::filesystem::path& directory) {
  const FrameSize format = FrameSizeOfVideoFormat(videoFormat).value_or(FrameSize{});
  const std::string rateText =
      options.fps != 0 ? std::to_string(options.fps) : UsualFrameRate(format);
  const std::optional<FrameRate> rate = options.fps != 0
                                            ? RateOfFps(options.fps, options.dropFrame)
                                            : ParseFrameRate(rateText, options.dropFrame);
  if (!rate) {
    const std::string usual = options.fps != 0 ? "" : " (the usual one of " + videoFormat + ")";
    throw TrackError({{directory.string()},
                      "frame rate " + rateText + usual +
                          (options.dropFrame ? " with drop-frame" : "") +
                          " is none of 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 (drop-frame at "
                          "29.97 and 59.94 only)"});
  }
  return *rate;
}

// The track's language (or the one asked for) as BDN XML spells it, "und" for none.
std::string LanguageOf(const BdnWriteOptions& options, const Manifest& manifest,
                       const std::filesystem::path& directory, Report& report) {
  const std::string& named = !options.language.empty() ? options.language : manifest.language;
  if (named.empty()) return "und";
  if (!IsLanguageCode(named)) {
    throw TrackError({{directory.string()},
                      "the language \"" + named + "\" is no language code such as eng or fr"});
  }
  if (std::optional<std::string> code = BdnLanguageCode(named)) return *code;
  report.Note(directory.string() + ": ISO 639 has no language \"" + named +
              "\"; the index says und");
  return "und";
}

std::string PngName(const std::string& title, std::size_t index) {
  char number[32];
  std::snprintf(number, sizeof number, "_%04zu.png", index + 1);
  return title + number;
}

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
  if (decoded.width == 0 || decoded.height == 0) {
    throw TrackError({place, "the packet's picture is " + size + ": no PNG can hold it"});
  }
}

// The event of a packet, in frames of the index's rate.
struct PlannedEvent {
  std::size_t packet;
  int64_t inFrame;
  int64_t outFrame;
};

// The last frame the reader takes back: its timecode's hours have two digits (drop-frame
// timecodes reach 100:00:00:00 a third of a second before 100 hours do), and its time is below
// 100 hours, which packets cannot reach.
int64_t LastFrame(const FrameRate& rate) {
  const std::string text = "99:59:59:" + std::to_string(rate.framesPerSecondLabel - 1);
  int64_t frame = std::min(MsToFrame(kMaxTimeMs, rate), ParseTimecode(text, rate).value_or(0));
  while (FrameToMs(frame, rate) > kMaxTimeMs) --frame;
  return frame;
}

std::string FrameText(const FrameRate& rate) {
  char text[64];
  std::snprintf(
      text, sizeof text, "%.1f ms",
      1000.0 * static_cast<double>(rate.denominator) / static_cast<double>(rate.numerator));
  return text;
}

// Each packet's times rounded to the nearest frames. An event must last a frame: one that
// rounds to none is left out where the next event starts on its frame (that one is what the
// frame shows), and lasts one frame otherwise; a time past the last frame is held at it.
std::vector<PlannedEvent> PlanEvents(const Manifest& manifest, const FrameRate& rate,
                                     const std::filesystem::path& directory, Report& report) {
  const int64_t last = LastFrame(rate);
  std::vector<PlannedEvent> events;
  std::size_t extended = 0, left = 0, held = 0;
  for (std::size_t i = 0; i < manifest.packets.size(); ++i) {
    const PacketEntry& entry = manifest.packets[i];
    int64_t in = MsToFrame(entry.startMs, rate), out = MsToFrame(entry.endMs, rate);
    if (out > last) {
      out = last;
      in = std::min(in, last - 1);
      ++held;
    }
    if (out <= in) {
      const bool nextShowsIt =
          i + 1 < manifest.packets.size() && MsToFrame(manifest.packets[i + 1].startMs, rate) <= in;
      if (nextShowsIt || in >= last) {
        ++left;
        continue;
      }
      out = in + 1;
      ++extended;
    }
    events.push_back({i, in, out});
  }
  if (extended + left > 0) {
    report.Note(directory.string() + ": packets shown for less than a frame (" + FrameText(rate) +
                " at " + FrameRateText(rate) +
                " frames a second): " + std::to_string(extended + left) + "; " +
                std::to_string(extended) + " made to last one frame, " + std::to_string(left) +
                " left out as the next event shows their frame");
  }
  if (held > 0) {
    report.Note(directory.string() +
                ": packets ending after the last frame a timecode names before 100 hours, made "
                "to end at it: " +
                std::to_string(held));
  }
  if (events.empty()) {
    throw TrackError({{directory.string()}, "no packet lasts a frame; nothing was written"});
  }
  return events;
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

// Decodes the event's packet, writes its PNG and gives its <Event> element.
std::string WriteEvent(const std::filesystem::path& trackDirectory, const Manifest& manifest,
                       const PlannedEvent& event, const FrameRate& rate, const std::string& title,
                       const StagingDirectory& staging) {
  const PacketEntry& entry = manifest.packets[event.packet];
  const Place place{(trackDirectory / entry.file).string(), static_cast<int32_t>(event.packet + 1)};
  const DecodedPacket decoded = DecodeChecked(
      ReadFileInDirectory(trackDirectory, entry.file, place, kMaxPacketBytes), entry, place);
  std::vector<Rgba> palette = {{0, 0, 0, 0}};
  for (std::size_t index = 1; index < 4; ++index) {
    const Color& color = decoded.header.palette[index];
    palette.push_back({color[0], color[1], color[2], 255});
  }
  const std::string png = PngName(title, event.packet);
  staging.Write(png, WritePalettedPng(decoded.width, decoded.height, decoded.indices, palette,
                                      {png, static_cast<int32_t>(event.packet + 1)}));
  return "    <Event InTC=\"" + FormatTimecode(event.inFrame, rate) + "\" OutTC=\"" +
         FormatTimecode(event.outFrame, rate) + "\" Forced=\"" + (entry.forced ? "True" : "False") +
         "\">\n      <Graphic Width=\"" + std::to_string(decoded.width) + "\" Height=\"" +
         std::to_string(decoded.height) + "\" X=\"" + std::to_string(entry.geometry.left) +
         "\" Y=\"" + std::to_string(entry.geometry.top) + "\">" + EscapeXml(png) +
         "</Graphic>\n    </Event>\n";
}

// The track's own VideoFormat where it has one for its frame, else the first name of the size,
// else the smallest frame that holds it.
std::string VideoFormatOf(const Manifest& manifest, const std::filesystem::path& directory,
                          Report& report) {
  const FrameSize frame{manifest.frameWidth, manifest.frameHeight};
  const std::optional<FrameSize> own = FrameSizeOfVideoFormat(manifest.bdn.videoFormat);
  if (own && own->width == frame.width && own->height == frame.height) {
    return manifest.bdn.videoFormat;
  }
  if (std::optional<std::string> named = VideoFormatOfFrameSize(frame)) return *named;
  const std::string size = std::to_string(frame.width) + " x " + std::to_string(frame.height);
  // A frame that holds every picture, so that the index reads back.
  if (std::optional<std::string> holding = VideoFormatHolding(frame)) {
    report.Note(directory.string() + ": BDN names no frame of " + size + "; the index says " +
                *holding + ", whose frame holds it");
    return *holding;
  }
  report.Note(directory.string() + ": BDN names no frame of " + size +
              " nor one that holds it; the index says 2160p, and readers may refuse the "
              "pictures it leaves outside 3840 x 2160");
  return "2160p";
}

std::string IndexXml(const BdnWriteOptions& options, const std::string& language,
                     const std::string& videoFormat, const FrameRate& rate,
                     const std::vector<PlannedEvent>& planned, const std::string& events) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<BDN Version=\"0.93\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:noNamespaceSchemaLocation=\"BD-03-006-0093b BDN File Format.xsd\">\n"
         "  <Description>\n"
         "    <Name Title=\"" +
         EscapeXml(options.title) + "\" Content=\"\"/>\n    <Language Code=\"" +
         EscapeXml(language) + "\"/>\n    <Format VideoFormat=\"" + videoFormat +
         "\" FrameRate=\"" + FrameRateText(rate) + "\" DropFrame=\"" +
         (rate.dropFrame ? "True" : "False") +
         "\"/>\n    <Events Type=\"Graphic\" FirstEventInTC=\"" +
         FormatTimecode(planned.front().inFrame, rate) + "\" LastEventOutTC=\"" +
         FormatTimecode(planned.back().outFrame, rate) + "\" NumberofEvents=\"" +
         std::to_string(planned.size()) + "\"/>\n  </Description>\n  <Events>\n" + events +
         "  </Events>\n</BDN>\n";
}

}  // namespace

void WriteBdnXml(const std::filesystem::path& trackDirectory,
                 const std::filesystem::path& directory, const BdnWriteOptions& options,
                 Report& report) {
  CheckTitle(options.title, directory);
  const Manifest manifest = ReadTrackDirectory(trackDirectory);
  const std::string videoFormat = VideoFormatOf(manifest, directory, report);
  const FrameRate rate = RateOf(options, videoFormat, directory);
  const std::string language = LanguageOf(options, manifest, directory, report);
  const std::vector<PlannedEvent> planned = PlanEvents(manifest, rate, directory, report);
  StagingDirectory staging(directory);
  std::string events;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    events += WriteEvent(trackDirectory, manifest, planned[i], rate, options.title, staging);
    if (options.progress) options.progress(i + 1, planned.size());
  }
  const std::string xml = IndexXml(options, language, videoFormat, rate, planned, events);
  staging.Write(options.title + ".xml", {reinterpret_cast<const uint8_t*>(xml.data()), xml.size()});
  staging.Commit();
}

}  // namespace xsub::track
