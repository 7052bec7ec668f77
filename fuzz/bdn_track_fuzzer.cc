// The BDN XML track path on any index: a folder is built from the input (small PNGs drawn from
// its first bytes, one PNG of raw bytes, a subfolder, a symbolic link and a FIFO), the rest is
// the index, and the folder is converted into a track directory through composition, reduction
// and encoding. Beside the folder lies a PNG of a colour nothing inside has: no picture may show
// it, and nothing beside the folder may change. Every packet written decodes, the times follow
// one another, every picture lies inside the frame (an odd height padded within it), and the
// track exported as BDN XML at any rate reads back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "track/base/files.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/png_at_place.h"
#include "xsub/track.hpp"

namespace xsub::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kOutsideWidth = 251;
constexpr uint8_t kOutsideColor[3] = {1, 2, 3};

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The work directory of this process: the folder "in", the output "out", and "outside.png";
// removed when the process ends.
struct WorkDirectory {
  WorkDirectory() {
    char name[] = "/tmp/bdn_track_fuzz.XXXXXX";
    XSUB_FUZZ_CHECK(mkdtemp(name) != nullptr, "no temporary directory");
    path = name;
    const std::vector<track::Rgba> palette = {
        {0, 0, 0, 0}, {kOutsideColor[0], kOutsideColor[1], kOutsideColor[2], 255}};
    WriteBytes(path / "outside.png",
               track::WritePalettedPng(kOutsideWidth, 1, std::vector<uint8_t>(kOutsideWidth, 1),
                                       palette, {"x"}));
  }
  ~WorkDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

const fs::path& Work() {
  static const WorkDirectory work;
  return work.path;
}

void BuildFolder(InputReader& input, const fs::path& folder) {
  fs::create_directories(folder / "sub");
  static const std::vector<track::Rgba> palette = {
      {0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 128}};
  for (const char* name : {"a.png", "b.png", "sub/c.png"}) {
    const int32_t width = input.Take<uint8_t>() % 16 + 1;
    const int32_t height = input.Take<uint8_t>() % 16 + 1;
    std::vector<uint8_t> indices(static_cast<std::size_t>(width * height));
    uint32_t seed = input.Take<uint32_t>();
    for (uint8_t& index : indices) {
      seed = seed * 1103515245u + 12345u;
      index = static_cast<uint8_t>(seed >> 30);
    }
    WriteBytes(folder / name, track::WritePalettedPng(width, height, indices, palette, {name}));
  }
  std::vector<uint8_t> raw(input.Take<uint8_t>());
  input.TakeBytes(raw.data(), raw.size());
  WriteBytes(folder / "r.png", raw);
  fs::create_symlink("../outside.png", folder / "link.png");
  mkfifo((folder / "fifo.png").c_str(), 0600);
}

void CheckNoOutsidePixels(const track::Track& track) {
  for (const track::TimedPicture& timed : track.pictures) {
    const std::vector<uint8_t>& rgba = timed.picture.rgba;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      XSUB_FUZZ_CHECK(!(rgba[i] == kOutsideColor[0] && rgba[i + 1] == kOutsideColor[1] &&
                        rgba[i + 2] == kOutsideColor[2] && rgba[i + 3] == 255),
                      "a picture shows the file beside the folder");
    }
  }
}

void CheckTrackDirectory(const track::Manifest& manifest, const fs::path& out) {
  uint32_t previousEnd = 0;
  for (const track::PacketEntry& entry : manifest.packets) {
    XSUB_FUZZ_CHECK(entry.startMs < entry.endMs && entry.startMs >= previousEnd,
                    "%s: %u to %u ms after %u", entry.file.c_str(), entry.startMs, entry.endMs,
                    previousEnd);
    previousEnd = entry.endMs;
    const Geometry& g = entry.geometry;
    XSUB_FUZZ_CHECK(g.left >= 0 && g.top >= 0 && g.left + g.width <= manifest.frameWidth &&
                        g.top + g.height <= manifest.frameHeight && g.width != kOutsideWidth,
                    "%s: %d x %d at (%d, %d) in %d x %d", entry.file.c_str(), g.width, g.height,
                    g.left, g.top, manifest.frameWidth, manifest.frameHeight);
    const std::vector<uint8_t> bytes =
        track::ReadFileInDirectory(out, entry.file, {entry.file}, track::kMaxPacketBytes);
    const track::DecodedPacket decoded = track::DecodePacket(bytes, {entry.file});
    XSUB_FUZZ_CHECK(decoded.width == g.width && decoded.height == g.height,
                    "%s decodes to another size", entry.file.c_str());
  }
}

void CheckWorkUntouched(const fs::path& work) {
  std::size_t entries = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
    const std::string name = entry.path().filename().string();
    XSUB_FUZZ_CHECK(name == "in" || name == "out" || name == "bdn" || name == "outside.png",
                    "%s was made beside the folder", name.c_str());
    ++entries;
  }
  XSUB_FUZZ_CHECK(entries <= 4, "more entries beside the folder");
  XSUB_FUZZ_CHECK(fs::file_size(work / "outside.png") > 0, "outside.png was changed");
}

// What export writes from the track, at a rate the input chooses, convert reads back whole.
void CheckExportReadsBack(const fs::path& work, uint8_t choice) {
  static const struct {
    double fps;
    bool dropFrame;
  } kRates[] = {{23.976, false}, {24, false}, {25, false},    {29.97, false}, {29.97, true},
                {30, false},     {50, false}, {59.94, false}, {59.94, true},  {60, false}};
  track::BdnWriteOptions options;
  options.fps = kRates[choice % std::size(kRates)].fps;
  options.dropFrame = kRates[choice % std::size(kRates)].dropFrame;
  track::Report exporting;
  try {
    track::WriteBdnXml(work / "out", work / "bdn", options, exporting);
  } catch (const track::TrackError& error) {
    // Packets all shorter than a frame of the rate leave no event to write.
    XSUB_FUZZ_CHECK(std::string(error.what()).find("no packet lasts a frame") != std::string::npos,
                    "export refused the track: %s", error.what());
    return;
  }
  track::Report reading;  // not keep-going: every event must read
  const track::Track back = track::ReadBdnXml(work / "bdn" / "track.xml", {}, reading);
  XSUB_FUZZ_CHECK(!back.pictures.empty(), "the export reads back as no picture");
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  namespace fs = std::filesystem;
  const fs::path& work = fuzz::Work();
  fs::remove_all(work / "in");
  fs::remove_all(work / "out");
  fs::remove_all(work / "bdn");
  fuzz::InputReader input(data, size);
  const auto rate = input.TakeFromBack<uint8_t>();
  fuzz::BuildFolder(input, work / "in");
  const uint8_t* const rest = data + (size - input.restSize() - (size > 0 ? 1 : 0));
  const std::vector<uint8_t> index(rest, rest + input.restSize());
  fuzz::WriteBytes(work / "in" / "index.xml", index);

  track::BdnReadOptions options;
  options.fallbackWidth = 64;
  options.fallbackHeight = 48;
  track::Report report;
  report.keepGoing = true;
  try {
    fuzz::CheckNoOutsidePixels(track::ReadBdnXml(work / "in" / "index.xml", options, report));
  } catch (const track::TrackError&) {
    // A fault of the whole index.
  }
  track::Report converting;
  converting.keepGoing = true;
  try {
    const track::Manifest manifest =
        track::ConvertBdnXmlToDirectory(work / "in" / "index.xml", options,
                                        track::PictureByPictureReducer(), work / "out", converting);
    fuzz::CheckTrackDirectory(manifest, work / "out");
    fuzz::CheckExportReadsBack(work, rate);
  } catch (const track::TrackError&) {
    XSUB_FUZZ_CHECK(!fs::exists(work / "out"), "a failed conversion left its output");
  }
  fuzz::CheckWorkUntouched(work);
  return 0;
}
