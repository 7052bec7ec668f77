// A track directory made from the input, through what info and export do with one: the manifest
// reader, the check of every packet against its entry, and the export to PNGs and BDN XML.
// Input: a 16-bit length and track.json, then for each packet a kind byte, a 16-bit length and
// its bytes, named 00001.xsub and on. A kind may put a symbolic link to a file outside, a link
// to a folder or a folder in a packet's place instead. Whatever the input: nothing outside the
// work directory's track and output folders is made or changed, export writes into its output
// folder only and leaves nothing when it fails, and an export that succeeds had a track whose
// entries follow one another in time.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include "fuzz_support.h"
#include "track/base/language.h"
#include "work_directory.h"
#include "xsub/track.hpp"

namespace xsub::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostPackets = 6;

// The shared work directory with a folder outside the track and the output, which no run may
// change.
class TrackWork {
 public:
  TrackWork() : work_("xsub-track-fuzz") {
    fs::create_directory(root() / "outside");
    std::ofstream(root() / "outside" / "secret.xsub") << "not to be read";
    fs::create_directory(root() / "outside" / "folder");
    before_ = Listing(root());
  }

  const fs::path& root() const { return work_.root(); }

  // Whatever the run did, only track/ and out/ may differ from how the work directory began.
  void CheckUntouched() const {
    std::map<std::string, uintmax_t> after = Listing(root());
    for (auto entry = after.begin(); entry != after.end();) {
      const std::string& name = entry->first;
      const bool own = name == "track" || name.rfind("track/", 0) == 0 || name == "out" ||
                       name.rfind("out/", 0) == 0;
      entry = own ? after.erase(entry) : std::next(entry);
    }
    XSUB_FUZZ_CHECK(after == before_, "a file outside the track and the output was touched");
  }

 private:
  WorkDirectory work_;
  std::map<std::string, uintmax_t> before_;
};

std::string PacketName(std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%05zu.xsub", index + 1);
  return name;
}

void MakeTrack(const TrackWork& work, InputReader& input) {
  const fs::path track = work.root() / "track";
  fs::create_directory(track);
  const std::size_t manifestSize = std::min<std::size_t>(input.Take<uint16_t>(), input.restSize());
  WriteFile(track / track::kManifestName, input.rest(), manifestSize);
  InputReader rest(input.rest() + manifestSize, input.restSize() - manifestSize);
  for (std::size_t i = 0; i < kMostPackets && rest.restSize() > 0; ++i) {
    const uint8_t kind = rest.Take<uint8_t>();
    const std::size_t size = std::min<std::size_t>(rest.Take<uint16_t>(), rest.restSize());
    const fs::path packet = track / PacketName(i);
    std::error_code ignored;
    switch (kind % 8) {
      case 5:
        fs::create_symlink(work.root() / "outside" / "secret.xsub", packet, ignored);
        break;
      case 6:
        fs::create_symlink(work.root() / "outside" / "folder", packet, ignored);
        break;
      case 7:
        fs::create_directory(packet, ignored);
        break;
      default:
        WriteFile(packet, rest.rest(), size);
    }
    InputReader after(rest.rest() + size, rest.restSize() - size);
    rest = after;
  }
}

void CheckExported(const TrackWork& work, const track::Manifest& manifest) {
  for (std::size_t i = 0; i < manifest.packets.size(); ++i) {
    const track::PacketEntry& entry = manifest.packets[i];
    XSUB_FUZZ_CHECK(entry.startMs < entry.endMs, "exported packet %zu ends before it starts", i);
    XSUB_FUZZ_CHECK(i == 0 || manifest.packets[i - 1].endMs <= entry.startMs,
                    "exported packet %zu starts before the one before ends", i);
  }
  std::error_code error;
  for (fs::directory_iterator file(work.root() / "out", error), end; !error && file != end;
       file.increment(error)) {
    const std::string name = file->path().filename().string();
    XSUB_FUZZ_CHECK(
        name == "track.xml" || (name.rfind("track_", 0) == 0 && file->path().extension() == ".png"),
        "export wrote %s", name.c_str());
  }
  // The index says what the manifest said of the track: its language in BDN XML's spelling, and
  // no more forced events than forced packets.
  std::ifstream file(work.root() / "out" / "track.xml", std::ios::binary);
  const std::string xml{std::istreambuf_iterator<char>(file), {}};
  const std::string language =
      manifest.language.empty() ? "und" : track::BdnLanguageCode(manifest.language).value_or("und");
  XSUB_FUZZ_CHECK(xml.find("<Language Code=\"" + language + "\"/>") != std::string::npos,
                  "the track's language \"%s\" was not exported as \"%s\"",
                  manifest.language.c_str(), language.c_str());
  std::size_t forcedPackets = 0, forcedEvents = 0;
  for (const track::PacketEntry& entry : manifest.packets) forcedPackets += entry.forced;
  for (std::size_t at = xml.find("Forced=\"True\""); at != std::string::npos;
       at = xml.find("Forced=\"True\"", at + 1)) {
    ++forcedEvents;
  }
  XSUB_FUZZ_CHECK(forcedEvents <= forcedPackets, "%zu forced events of %zu forced packets",
                  forcedEvents, forcedPackets);
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  namespace fs = std::filesystem;
  static const fuzz::TrackWork work;
  const fuzz::ExactBlock bytes(data, size);
  fuzz::InputReader input(bytes.data(), bytes.size());
  std::error_code ignored;
  fs::remove_all(work.root() / "track", ignored);
  fs::remove_all(work.root() / "out", ignored);
  fuzz::MakeTrack(work, input);

  std::size_t faultsOfPackets = 0;
  bool readable = true;
  try {
    const track::TrackCheck check = track::CheckTrackDirectory(work.root() / "track");
    for (const track::TrackFault& fault : check.faults) faultsOfPackets += fault.packet != 0;
  } catch (const track::TrackError&) {
    readable = false;
  }
  work.CheckUntouched();

  track::Report report;
  bool exported = false;
  try {
    track::WriteBdnXml(work.root() / "track", work.root() / "out", {}, report);
    exported = true;
  } catch (const track::TrackError&) {
  }
  work.CheckUntouched();
  XSUB_FUZZ_CHECK(!exported || (readable && faultsOfPackets == 0),
                  "export took a track that the check faults");
  if (exported) {
    fuzz::CheckExported(work, track::ReadTrackDirectory(work.root() / "track"));
  } else {
    XSUB_FUZZ_CHECK(!fs::exists(work.root() / "out"), "a failed export left its output");
  }
  std::size_t leftovers = 0;
  for (const auto& entry : fs::directory_iterator(work.root())) {
    leftovers += entry.path().filename().string().rfind(".", 0) == 0;
  }
  XSUB_FUZZ_CHECK(leftovers == 0, "a temporary directory was left behind");
  return 0;
}
