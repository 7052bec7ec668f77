// xsub info on a track directory: what a track holds in a few lines, and everything wrong with
// it, found by reading each packet against the manifest.
#include <cstdio>
#include <string>
#include <vector>

#include "xsub.hpp"
#include "xsub/arguments.h"
#include "xsub/files.h"
#include "xsub/text_escape.h"
#include "xsub/tool_error.h"
#include "xsub/track.hpp"
#include "xsub/track_commands.h"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;

// A packet's offsets are 16 bits; no packet comes near this.
constexpr uint64_t kMaxPacketBytes = uint64_t{1} << 24;

// Both strings are kept raw. Escaping waits until printing, because the text and JSON forms need
// different escapes.
struct TrackProblem {
  std::string file;
  std::string message;
};

struct TrackSummary {
  track::Manifest manifest;
  uint64_t bytes = 0;
  // Points into manifest.packets above and is null for a track without packets. Changing that list
  // could leave it dangling, and a copy of the summary would still point into the original.
  const track::PacketEntry* largest = nullptr;
  std::vector<TrackProblem> problems;
};

std::string Span(uint32_t startMs, uint32_t endMs) {
  return FormatTime(startMs) + " to " + FormatTime(endMs);
}

// Takes the position first but prints the size first: (0, 900, 1920, 80) gives "1920 x 80 at
// 0,900".
std::string GeometryText(int32_t left, int32_t top, int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(left) +
         "," + std::to_string(top);
}

// The manifest keeps positions as placed; the header keeps their low 16 bits.
bool SameGeometry(const track::PacketEntry& entry, const Header& header) {
  // The casts wrap as the header does: a left of -8 becomes 65528 and matches a header that holds
  // 65528. Sizes are compared without a cast.
  return header.width == entry.geometry.width && header.height == entry.geometry.height &&
         header.left == static_cast<uint16_t>(entry.geometry.left) &&
         header.top == static_cast<uint16_t>(entry.geometry.top);
}

// Appends whatever is wrong with one packet, possibly several entries. A file that cannot be read
// or parsed ends the check early, since there is then nothing to compare with the manifest.
void CheckPacket(const fs::path& directory, const track::PacketEntry& entry,
                 const track::Manifest& manifest, std::vector<TrackProblem>& problems) {
  const auto problem = [&](const std::string& message) {
    problems.push_back({entry.file, message});
  };
  const Geometry& at = entry.geometry;
  // Uses the manifest alone, so it runs even when the packet file is unreadable. Touching the edge
  // is allowed: in a frame 1920 wide, left 1800 with width 120 passes and width 121 does not. The
  // sums are made in 64 bits so that large values cannot overflow.
  if (at.left < 0 || at.top < 0 || int64_t{at.left} + at.width > manifest.frameWidth ||
      int64_t{at.top} + at.height > manifest.frameHeight) {
    problem("the picture, " + GeometryText(at.left, at.top, at.width, at.height) +
            ", reaches outside the frame");
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile((directory / entry.file).string(), kMaxPacketBytes);
  } catch (const ToolError& error) {
    // Caught here so that one missing or oversized file becomes an entry in the list and the
    // remaining packets are still checked.
    problem(error.what());
    return;
  }
  const Result<Header> header = ParseHeader(bytes);
  if (!header) {
    problem("not a packet: " + header.error().message);
    return;
  }
  // A header can parse and still carry faults of its own; they are listed and the comparisons
  // below go on.
  for (const Error& fault : header->problems) problem("malformed packet: " + fault.message);
  // A packet without an interval has no times to compare, which is not a problem in itself.
  if (header->interval &&
      (header->interval->startMs != entry.startMs || header->interval->endMs != entry.endMs)) {
    problem("the packet is shown " + Span(header->interval->startMs, header->interval->endMs) +
            ", the manifest says " + Span(entry.startMs, entry.endMs));
  }
  if (!SameGeometry(entry, *header)) {
    problem("the packet's picture is " +
            GeometryText(header->left, header->top, header->width, header->height) +
            ", the manifest says " + GeometryText(at.left, at.top, at.width, at.height));
  }
}

// A manifest that cannot be read ends the command with a ToolError, as there is nothing to sum up.
// Faults in single packets are collected instead.
TrackSummary Summarise(const std::string& directory) {
  TrackSummary summary;
  try {
    summary.manifest = track::ReadTrackDirectory(directory);
  } catch (const track::TrackError& error) {
    throw ToolError(error.what());
  }
  // Must stay a reference: largest takes the address of an entry, which in a local copy would be
  // gone on return.
  const track::Manifest& manifest = summary.manifest;
  for (std::size_t i = 0; i < manifest.packets.size(); ++i) {
    const track::PacketEntry& entry = manifest.packets[i];
    // Adds up the sizes the manifest states, not those of the files CheckPacket reads.
    summary.bytes += entry.byteCount;
    // The strict comparison keeps the first of equals: of 300, 500 and 500 bytes, the second
    // packet is chosen.
    if (summary.largest == nullptr || entry.byteCount > summary.largest->byteCount) {
      summary.largest = &entry;
    }
    if (entry.endMs <= entry.startMs) {
      summary.problems.push_back(
          {entry.file, "shown for no time: it ends when it starts or before"});
    }
    // Compares neighbours in manifest order. If the previous packet ends at 2000 ms, a start at
    // 2000 is fine and one at 1999 is reported.
    if (i > 0 && entry.startMs < manifest.packets[i - 1].endMs) {
      summary.problems.push_back({entry.file, "shown from " + FormatTime(entry.startMs) +
                                                  ", before " + manifest.packets[i - 1].file +
                                                  " goes at " +
                                                  FormatTime(manifest.packets[i - 1].endMs)});
    }
    CheckPacket(directory, entry, manifest, summary.problems);
  }
  return summary;
}

// Labels are padded to 19 columns so that the values line up; a new label has to keep that width.
void PrintText(const std::string& directory, const TrackSummary& summary) {
  const track::Manifest& manifest = summary.manifest;
  std::printf("track              %s\n", EscapeForTerminal(directory).c_str());
  std::printf("frame              %d x %d\n", manifest.frameWidth, manifest.frameHeight);
  std::printf("packets            %zu, %llu bytes\n", manifest.packets.size(),
              static_cast<unsigned long long>(summary.bytes));
  // front, back and the largest pointer all need at least one packet.
  if (!manifest.packets.empty()) {
    std::printf("shown              %s\n",
                Span(manifest.packets.front().startMs, manifest.packets.back().endMs).c_str());
    std::printf("largest packet     %s, %llu bytes, shown from %s\n",
                EscapeForTerminal(summary.largest->file).c_str(),
                static_cast<unsigned long long>(summary.largest->byteCount),
                FormatTime(summary.largest->startMs).c_str());
  }
  // Either the whole line with "none", or a heading for the indented entries that follow.
  std::printf("%s", summary.problems.empty() ? "problems           none\n" : "problems\n");
  for (const TrackProblem& problem : summary.problems) {
    std::printf("  %s: %s\n", EscapeForTerminal(problem.file).c_str(),
                EscapeForTerminal(problem.message).c_str());
  }
}

void PrintJson(const std::string& directory, const TrackSummary& summary) {
  const track::Manifest& manifest = summary.manifest;
  std::printf("{\n  \"track\": %s,\n  \"frameWidth\": %d,\n  \"frameHeight\": %d,\n",
              JsonString(directory).c_str(), manifest.frameWidth, manifest.frameHeight);
  std::printf("  \"packets\": %zu,\n  \"bytes\": %llu,\n", manifest.packets.size(),
              static_cast<unsigned long long>(summary.bytes));
  // An empty track gets nulls, so a reader finds the same keys in every case.
  if (manifest.packets.empty()) {
    std::printf("  \"startMs\": null,\n  \"endMs\": null,\n  \"largest\": null,\n");
  } else {
    std::printf("  \"startMs\": %u,\n  \"endMs\": %u,\n", manifest.packets.front().startMs,
                manifest.packets.back().endMs);
    std::printf("  \"largest\": {\"file\": %s, \"bytes\": %llu, \"startMs\": %u},\n",
                JsonString(summary.largest->file).c_str(),
                static_cast<unsigned long long>(summary.largest->byteCount),
                summary.largest->startMs);
  }
  std::printf("  \"problems\": [");
  for (std::size_t i = 0; i < summary.problems.size(); ++i) {
    // The comma goes before each entry but the first, which leaves none after the last.
    std::printf("%s\n    {\"file\": %s, \"message\": %s}", i == 0 ? "" : ",",
                JsonString(summary.problems[i].file).c_str(),
                JsonString(summary.problems[i].message).c_str());
  }
  // Without problems the brackets close at once as []; otherwise the closing one gets its own
  // line.
  std::printf("%s]\n}\n", summary.problems.empty() ? "" : "\n  ");
}

}  // namespace

int RunTrackInfo(const std::string& directory, bool json) {
  const TrackSummary summary = Summarise(directory);
  if (json) {
    PrintJson(directory, summary);
  } else {
    PrintText(directory, summary);
  }
  std::fflush(stdout);
  if (summary.problems.empty()) return 0;
  // Goes to stderr in both forms, so with json set stdout still holds nothing but the JSON object.
  PrintErrorLine(directory + ": " + std::to_string(summary.problems.size()) + " problem" +
                 (summary.problems.size() == 1 ? "" : "s") + " found, listed above");
  return 1;
}

}  // namespace xsub::tool
