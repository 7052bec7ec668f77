// xsub info on a disc's track (PGS, VobSub): what a conversion would give, read without decoding
// a picture: its tracks and languages, pictures, forced pictures and time span, and the damage
// that a conversion would stop at.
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

std::string StreamName(const track::DiscSummary& summary, const track::DiscStreamSummary& stream) {
  if (summary.kind == "PGS") return "stream";
  return "track " + std::to_string(stream.index) + " (" + stream.language + ")";
}

void PrintText(const std::string& file, const track::DiscSummary& summary) {
  std::printf("disc track         %s (%s)\n", EscapeForTerminal(file).c_str(),
              summary.kind.c_str());
  std::printf("frame              %d x %d\n", summary.frameWidth, summary.frameHeight);
  for (const track::DiscStreamSummary& stream : summary.streams) {
    std::string line = StreamName(summary, stream);
    line.resize(std::max<std::size_t>(line.size() + 1, 19), ' ');
    std::printf("%s%zu pictures, %zu forced", EscapeForTerminal(line).c_str(), stream.pictures,
                stream.forced);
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

bool IsDiscTrack(const std::string& path) {
  const track::InputFormat* format = track::FindInputFormat(path);
  return format != nullptr && format->disc;
}

int RunDiscInfo(const std::string& file, bool json) {
  const track::DiscSummary summary = [&] {
    try {
      // Every picture decoded, so that the damage told is what a conversion meets.
      track::DiscReadOptions options;
      options.jobs = static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
      return track::SummariseDiscTrack(file, options, true);
    } catch (const track::TrackError& error) {
      throw ToolError(error.what());
    }
  }();
  if (json) {
    PrintJson(file, summary);
  } else {
    PrintText(file, summary);
  }
  std::fflush(stdout);
  if (summary.problems.empty()) return 0;
  PrintErrorLine(file + ": " + summary.problems.FoundText());
  return 1;
}

}  // namespace xsub::tool
