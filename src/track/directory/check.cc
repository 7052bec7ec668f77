// A track directory read back: track.json, then each packet it lists against its entry, the
// entries before it and the frame. One list of faults serves info, which shows them (the first
// hundred of a kind), and export, which refuses the first, so that the two never judge a track
// differently.
#include "xsub/track/check.hpp"

#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "track/base/files.h"
#include "track/directory/manifest.h"

namespace xsub::track {
namespace {

namespace fs = std::filesystem;

// The most pixels a packet of a track is drawn with: more than a frame of 8K by 8K would only
// exhaust memory, whatever the header claims.
constexpr uint64_t kMaxPacketPixels = uint64_t{8192} * 8192;

std::string Span(uint32_t startMs, uint32_t endMs) {
  return TimeText(startMs) + " to " + TimeText(endMs);
}

std::string GeometryText(int64_t left, int64_t top, int64_t width, int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(left) +
         "," + std::to_string(top);
}

// The manifest keeps positions as placed; the header keeps their low 16 bits.
bool SameGeometry(const PacketEntry& entry, const Header& header) {
  return header.width == entry.geometry.width && header.height == entry.geometry.height &&
         header.left == static_cast<uint16_t>(entry.geometry.left) &&
         header.top == static_cast<uint16_t>(entry.geometry.top);
}

// What the entry says that no packet could make right: its times, its place among the others,
// its picture against the frame.
std::vector<std::string> EntryFaults(const Manifest& manifest, std::size_t index) {
  std::vector<std::string> faults;
  const PacketEntry& entry = manifest.packets[index];
  if (entry.endMs <= entry.startMs) {
    faults.push_back("shown for no time: it ends when it starts or before");
  }
  if (index > 0 && entry.startMs < manifest.packets[index - 1].endMs) {
    const PacketEntry& before = manifest.packets[index - 1];
    faults.push_back("shown from " + TimeText(entry.startMs) + ", before " + before.file +
                     " goes at " + TimeText(before.endMs));
  }
  const Geometry& at = entry.geometry;
  if (at.left < 0 || at.top < 0 || int64_t{at.left} + at.width > manifest.frameWidth ||
      int64_t{at.top} + at.height > manifest.frameHeight) {
    faults.push_back("the picture, " + GeometryText(at.left, at.top, at.width, at.height) +
                     ", reaches outside the frame");
  }
  return faults;
}

Manifest ReadManifest(const fs::path& directory) {
  const fs::path manifestFile = directory / kManifestName;
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    throw TrackError({{directory.string()}, "not a directory"});
  }
  if (!fs::exists(fs::symlink_status(manifestFile, error))) {
    throw TrackError(
        {{directory.string()}, std::string("not a track directory: no ") + kManifestName});
  }
  const std::vector<uint8_t> bytes =
      ReadFileInDirectory(directory, kManifestName, {manifestFile.string()}, kMaxManifestBytes);
  return ParseManifest({reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                       manifestFile.string());
}

void AddPacketFaults(const fs::path& directory, const Manifest& manifest, std::size_t index,
                     ListedProblems<TrackFault>& faults) {
  const PacketEntry& entry = manifest.packets[index];
  const auto add = [&](const std::string& message) {
    faults.push_back({index + 1, entry.file, message});
  };
  for (const std::string& fault : EntryFaults(manifest, index)) add(fault);
  std::error_code error;
  if (!fs::exists(fs::symlink_status(directory / entry.file, error))) {
    add("missing");
    return;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileInDirectory(directory, entry.file, {entry.file}, kMaxPacketBytes);
  } catch (const TrackError& failure) {
    add(failure.problem().message);
    return;
  }
  for (const std::string& fault : PacketFaults(entry, bytes)) add(fault);
}

void AddUnlistedFiles(const fs::path& directory, const Manifest& manifest,
                      ListedProblems<TrackFault>& faults) {
  std::set<std::string> listed = {kManifestName};
  for (const PacketEntry& entry : manifest.packets) listed.insert(entry.file);
  // The first names in order, as many as are listed; the others are only counted, however
  // many files the folder holds.
  std::set<std::string> first;
  std::size_t others = 0;
  std::error_code error;
  for (fs::directory_iterator file(directory, error), end; !error && file != end;
       file.increment(error)) {
    std::string name = file->path().filename().string();
    if (listed.count(name) != 0) continue;
    first.insert(std::move(name));
    if (first.size() > ListedProblems<TrackFault>::kListedOfAKind) {
      first.erase(std::prev(first.end()));
      ++others;
    }
  }
  const std::string message = std::string("not listed in ") + kManifestName;
  for (const std::string& name : first) faults.push_back({0, name, message});
  for (std::size_t i = 0; i < others; ++i) faults.push_back({0, "", message});
}

}  // namespace

std::vector<std::string> PacketFaults(const PacketEntry& entry, std::span<const uint8_t> bytes) {
  if (bytes.size() != entry.byteCount) {
    return {"holds " + std::to_string(bytes.size()) + " bytes, the manifest says " +
            std::to_string(entry.byteCount)};
  }
  const Result<Header> header = ParseHeader(bytes);
  if (!header) return {"not a packet: " + header.error().message};
  std::vector<std::string> faults;
  for (const Error& fault : header->problems)
    faults.push_back("malformed packet: " + fault.message);
  if (header->interval &&
      (header->interval->startMs != entry.startMs || header->interval->endMs != entry.endMs)) {
    faults.push_back("the packet is shown " +
                     Span(header->interval->startMs, header->interval->endMs) +
                     ", the manifest says " + Span(entry.startMs, entry.endMs));
  }
  const Geometry& at = entry.geometry;
  if (!SameGeometry(entry, *header)) {
    faults.push_back("the packet's picture is " +
                     GeometryText(header->left, header->top, header->width, header->height) +
                     ", the manifest says " + GeometryText(at.left, at.top, at.width, at.height));
  }
  if (uint64_t{header->width} * header->height > kMaxPacketPixels) {
    faults.push_back("the packet's picture is " + std::to_string(header->width) + " x " +
                     std::to_string(header->height) + ", more than the " +
                     std::to_string(kMaxPacketPixels) + " pixels a packet is drawn with");
  }
  return faults;
}

TrackCheck CheckTrackDirectory(const fs::path& directory) {
  TrackCheck check;
  check.manifest = ReadManifest(directory);
  // A packet holds its own times, so two entries cannot both be right about one file.
  std::map<std::string, std::size_t> firstEntry;
  for (std::size_t i = 0; i < check.manifest.packets.size(); ++i) {
    const PacketEntry& entry = check.manifest.packets[i];
    const auto [first, added] = firstEntry.emplace(entry.file, i + 1);
    if (!added) {
      check.faults.push_back(
          {i + 1, entry.file, "listed already as packet " + std::to_string(first->second)});
      continue;
    }
    AddPacketFaults(directory, check.manifest, i, check.faults);
  }
  AddUnlistedFiles(directory, check.manifest, check.faults);
  return check;
}

Manifest ReadTrackDirectory(const fs::path& directory) {
  TrackCheck check = CheckTrackDirectory(directory);
  for (const TrackFault& fault : check.faults) {
    if (fault.packet == 0) continue;
    throw TrackError(
        {{(directory / kManifestName).string()},
         "packet " + std::to_string(fault.packet) + " (" + fault.file + "): " + fault.message});
  }
  return std::move(check.manifest);
}

}  // namespace xsub::track
