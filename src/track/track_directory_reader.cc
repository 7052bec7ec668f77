#include <string>
#include <system_error>

#include "track/files.h"
#include "track/track_directory_format.h"
#include "xsub/track.hpp"

namespace xsub::track {

Manifest ReadTrackDirectory(const std::filesystem::path& directory) {
  const std::filesystem::path manifestFile = directory / kManifestName;
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    throw TrackError({{directory.string()}, "not a directory"});
  }
  if (!std::filesystem::exists(manifestFile, error)) {
    throw TrackError(
        {{directory.string()}, std::string("not a track directory: no ") + kManifestName});
  }
  const std::vector<uint8_t> bytes =
      ReadFileInDirectory(directory, kManifestName, {manifestFile.string()}, kMaxManifestBytes);
  Manifest manifest = ParseManifest({reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                    manifestFile.string());
  for (std::size_t i = 0; i < manifest.packets.size(); ++i) {
    const PacketEntry& entry = manifest.packets[i];
    const std::filesystem::path packetFile = directory / entry.file;
    const auto size = std::filesystem::file_size(packetFile, error);
    if (error) {
      throw TrackError({{manifestFile.string()},
                        "packet " + std::to_string(i + 1) + " (" + entry.file + ") is missing"});
    }
    if (size != entry.byteCount) {
      throw TrackError({{manifestFile.string()},
                        "packet " + std::to_string(i + 1) + " (" + entry.file + ") holds " +
                            std::to_string(size) + " bytes, the manifest says " +
                            std::to_string(entry.byteCount)});
    }
  }
  return manifest;
}

}  // namespace xsub::track
