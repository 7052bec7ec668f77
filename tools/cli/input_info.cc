// xsub info on an input of the library's table of inputs: what a conversion would read from it,
// its frame, its tracks and languages (a disc's), pictures, forced pictures and time span, and
// the damage that a conversion would stop at.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "cli/arguments.h"
#include "cli/text_escape.h"
#include "cli/tool_error.h"
#include "cli/track_commands.h"
#include "common/text.h"
#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

std::string StreamName(const track::InputFormat& format, const track::DiscStreamSummary& stream) {
  const std::string language = stream.language.empty() ? "" : " (" + stream.language + ")";
  switch (format.kind) {
    case track::InputKind::kVobSub:
      return "track " + std::to_string(stream.index) + language;
    case track::InputKind::kPgs:
      return "stream";
    case track::InputKind::kBdnXml:
      return "index" + language;
    case track::InputKind::kSubrip:
    case track::InputKind::kAss:
      break;
  }
  return "script";
}

void PrintText(const std::string& file, const track::InputFormat& format,
               const track::DiscSummary& summary) {
  std::printf("%s%s (%s)\n", format.disc ? "disc track         " : "input              ",
              EscapeForTerminal(file).c_str(), summary.kind.c_str());
  if (format.script) {
    std::printf("frame              the one given to convert\n");
  } else {
    std::printf("frame              %d x %d\n", summary.frameWidth, summary.frameHeight);
  }
  for (const track::DiscStreamSummary& stream : summary.streams) {
    std::string line = StreamName(format, stream);
    line.resize(std::max<std::size_t>(line.size() + 1, 19), ' ');
    // A script's timeline is cut into intervals, each drawn into one or more pictures.
    if (format.script) {
      std::printf("%s%zu intervals", EscapeForTerminal(line).c_str(), stream.pictures);
    } else {
      std::printf("%s%zu pictures, %zu forced", EscapeForTerminal(line).c_str(), stream.pictures,
                  stream.forced);
    }
    if (stream.pictures > 0) {
      std::printf(", shown %s to %s", FormatTime(stream.startMs).c_str(),
                  FormatTime(stream.endMs).c_str());
    }
    std::printf("\n");
  }
  std::printf("%s", summary.problems.empty() ? "problems           none\n" : "problems\n");
  for (const track::Problem& problem : summary.problems) {
    std::printf("  %s\n", EscapeForTerminal(problem.Text()).c_str());
  }
  for (const std::string& line : summary.problems.UnlistedLines()) {
    std::printf("  %s\n", EscapeForTerminal(file + ": " + line).c_str());
  }
}

void PrintJson(const std::string& file, const track::DiscSummary& summary) {
  std::printf(
      "{\n  \"input\": %s,\n  \"kind\": %s,\n  \"frameWidth\": %d,\n  \"frameHeight\": %d,\n",
      common::JsonString(file).c_str(), common::JsonString(summary.kind).c_str(),
      summary.frameWidth, summary.frameHeight);
  std::printf("  \"tracks\": [");
  for (std::size_t i = 0; i < summary.streams.size(); ++i) {
    const track::DiscStreamSummary& stream = summary.streams[i];
    std::printf(
        "%s\n    {\"index\": %d, \"language\": %s, \"pictures\": %zu, \"forced\": %zu, "
        "\"startMs\": %u, \"endMs\": %u}",
        i == 0 ? "" : ",", stream.index, common::JsonString(stream.language).c_str(),
        stream.pictures, stream.forced, stream.startMs, stream.endMs);
  }
  std::printf("%s],\n  \"problems\": [", summary.streams.empty() ? "" : "\n  ");
  for (std::size_t i = 0; i < summary.problems.size(); ++i) {
    std::printf("%s\n    %s", i == 0 ? "" : ",",
                common::JsonString(summary.problems[i].Text()).c_str());
  }
  std::printf("%s],\n  \"problemsNotListed\": %zu\n}\n", summary.problems.empty() ? "" : "\n  ",
              summary.problems.found() - summary.problems.size());
}

}  // namespace

bool IsTrackInput(const std::string& path) { return track::FindInputFormat(path) != nullptr; }

int RunInputInfo(const std::string& file, bool json) {
  const track::InputFormat& format = *track::FindInputFormat(file);
  const track::DiscSummary summary = [&] {
    try {
      // Every picture made, so that the damage told is what a conversion meets.
      track::TrackOptions options;
      options.jobs = static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
      return track::SummariseTrack(file, options, true);
    } catch (const track::TrackError& error) {
      throw ToolError(error.what());
    }
  }();
  if (json) {
    PrintJson(file, summary);
  } else {
    PrintText(file, format, summary);
  }
  std::fflush(stdout);
  if (summary.problems.empty()) return 0;
  PrintErrorLine(file + ": " + summary.problems.FoundText());
  return 1;
}

}  // namespace xsub::tool
