// xsub info on a track directory: what a track holds in a few lines, and everything wrong with
// it, found by reading each packet against the manifest.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/text_escape.h"
#include "cli/tool_error.h"
#include "cli/track_commands.h"
#include "common/text.h"
#include "xsub.hpp"
#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;

struct TrackSummary {
  track::Manifest manifest;
  uint64_t bytes = 0;
  std::size_t forced = 0;  // packets shown even with subtitles off
  const track::PacketEntry* largest = nullptr;
  track::ListedProblems<track::TrackFault> problems;
};

std::string Span(uint32_t startMs, uint32_t endMs) {
  return FormatTime(startMs) + " to " + FormatTime(endMs);
}

TrackSummary Summarise(const std::string& directory) {
  TrackSummary summary;
  track::TrackCheck check = track::CheckTrackDirectory(directory);
  summary.manifest = std::move(check.manifest);
  summary.problems = std::move(check.faults);
  for (const track::PacketEntry& entry : summary.manifest.packets) {
    summary.bytes += entry.byteCount;
    summary.forced += entry.forced ? 1 : 0;
    if (summary.largest == nullptr || entry.byteCount > summary.largest->byteCount) {
      summary.largest = &entry;
    }
  }
  return summary;
}

void PrintText(const std::string& directory, const TrackSummary& summary) {
  const track::Manifest& manifest = summary.manifest;
  std::printf("track              %s\n", EscapeForTerminal(directory).c_str());
  std::printf("frame              %d x %d\n", manifest.frameWidth, manifest.frameHeight);
  std::printf("packets            %zu, %llu bytes, %zu forced\n", manifest.packets.size(),
              static_cast<unsigned long long>(summary.bytes), summary.forced);
  if (!manifest.language.empty()) {
    std::printf("language           %s\n", EscapeForTerminal(manifest.language).c_str());
  }
  if (!manifest.packets.empty()) {
    std::printf("shown              %s\n",
                Span(manifest.packets.front().startMs, manifest.packets.back().endMs).c_str());
    std::printf("largest packet     %s, %llu bytes, shown from %s\n",
                EscapeForTerminal(summary.largest->file).c_str(),
                static_cast<unsigned long long>(summary.largest->byteCount),
                FormatTime(summary.largest->startMs).c_str());
  }
  std::printf("%s", summary.problems.empty() ? "problems           none\n" : "problems\n");
  for (const track::TrackFault& problem : summary.problems) {
    std::printf("  %s: %s\n", EscapeForTerminal(problem.file).c_str(),
                EscapeForTerminal(problem.message).c_str());
  }
  for (const std::string& line : summary.problems.UnlistedLines()) {
    std::printf("  %s\n", EscapeForTerminal(line).c_str());
  }
}

void PrintJson(const std::string& directory, const TrackSummary& summary) {
  const track::Manifest& manifest = summary.manifest;
  std::printf("{\n  \"track\": %s,\n  \"frameWidth\": %d,\n  \"frameHeight\": %d,\n",
              common::JsonString(directory).c_str(), manifest.frameWidth, manifest.frameHeight);
  std::printf("  \"packets\": %zu,\n  \"bytes\": %llu,\n  \"forced\": %zu,\n  \"language\": %s,\n",
              manifest.packets.size(), static_cast<unsigned long long>(summary.bytes),
              summary.forced,
              manifest.language.empty() ? "null" : common::JsonString(manifest.language).c_str());
  if (manifest.packets.empty()) {
    std::printf("  \"startMs\": null,\n  \"endMs\": null,\n  \"largest\": null,\n");
  } else {
    std::printf("  \"startMs\": %u,\n  \"endMs\": %u,\n", manifest.packets.front().startMs,
                manifest.packets.back().endMs);
    std::printf("  \"largest\": {\"file\": %s, \"bytes\": %llu, \"startMs\": %u},\n",
                common::JsonString(summary.largest->file).c_str(),
                static_cast<unsigned long long>(summary.largest->byteCount),
                summary.largest->startMs);
  }
  std::printf("  \"problems\": [");
  for (std::size_t i = 0; i < summary.problems.size(); ++i) {
    std::printf("%s\n    {\"file\": %s, \"message\": %s}", i == 0 ? "" : ",",
                common::JsonString(summary.problems[i].file).c_str(),
                common::JsonString(summary.problems[i].message).c_str());
  }
  std::printf("%s],\n  \"problemsNotListed\": %zu\n}\n", summary.problems.empty() ? "" : "\n  ",
              summary.problems.found() - summary.problems.size());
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
  PrintErrorLine(directory + ": " + summary.problems.FoundText());
  return 1;
}

}  // namespace xsub::tool
