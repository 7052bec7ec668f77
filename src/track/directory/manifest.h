// track.json: its version, the frame size, and for each packet its file, its times in
// milliseconds and as text, its position and size, its byte count and its palette. The members
// and their meaning are listed in docs/track-json.md.
#ifndef XSUB_TRACK_DIRECTORY_MANIFEST_H_
#define XSUB_TRACK_DIRECTORY_MANIFEST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xsub/track/manifest.hpp"

namespace xsub::track {

// The "version" a manifest is written with; one without the member is read as this one.
inline constexpr uint64_t kManifestVersion = 1;
// What a track directory may hold, for the writer as for every reader: a track past them would
// be written only for info and export to refuse it. More entries than a track of 100 hours
// holds at one packet a second, and the text of some 270,000 of them.
inline constexpr std::size_t kMaxManifestPackets = std::size_t{1} << 19;
inline constexpr uint64_t kMaxManifestBytes = uint64_t{64} << 20;

// Why a track of packets packets whose track.json takes jsonBytes cannot be read back, in words
// that read after "the track ", or nothing; maxBytes is smaller only in tests.
std::optional<std::string> ManifestCapFault(std::size_t packets, uint64_t jsonBytes,
                                            uint64_t maxBytes = kMaxManifestBytes);

// A JSON string literal, quotes included, as common::JsonString writes it.
std::string ManifestString(std::string_view text);

// track.json's text in its three parts: the head (up to the packets' opening bracket), each
// packet's entry (after a separator of two bytes: ManifestSeparator), and the tail. ManifestJson
// joins them; a writer of a long track writes them as they come instead.
std::string ManifestHead(const Manifest& manifest);
std::string ManifestEntryJson(const PacketEntry& entry);
std::string_view ManifestSeparator(std::size_t index);
std::string_view ManifestTail(std::size_t packetCount);

std::string ManifestJson(const Manifest& manifest);

// Throws TrackError naming file (and the line) when text is not a manifest. Bounded in memory
// by the entries it returns, whatever text holds.
Manifest ParseManifest(std::string_view text, const std::string& file);

}  // namespace xsub::track

#endif  // XSUB_TRACK_DIRECTORY_MANIFEST_H_
