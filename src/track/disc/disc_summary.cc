// What a disc track holds, for xsub info: its streams, pictures and forced pictures, and with
// decoding, the damage a conversion would meet.
#include <memory>
#include <string>
#include <vector>

#include "track/base/files.h"
#include "track/disc/disc_track.h"
#include "track/pgs/pgs_track.h"
#include "track/vobsub/vobsub_track.h"

namespace xsub::track {
namespace {

void AddStream(DiscSummary& summary, const DiscTrack& disc, int32_t index,
               const std::string& language, const DiscReadOptions& options, bool decodePictures,
               Report& report) {
  summary.frameWidth = disc.frameWidth;
  summary.frameHeight = disc.frameHeight;
  // Every picture decoded and let go at once, the faults told in time order.
  const std::vector<bool> kept = decodePictures
                                     ? CheckPlanned(*DiscPlan(disc), options.jobs, report)
                                     : std::vector<bool>(disc.pictures.size(), true);
  DiscStreamSummary stream{index, language, 0, 0, 0, 0};
  for (std::size_t i = 0; i < disc.pictures.size(); ++i) {
    if (!kept[i]) continue;
    const PlannedPicture& picture = disc.pictures[i];
    if (stream.pictures++ == 0) stream.startMs = picture.startMs;
    stream.endMs = picture.endMs;
    stream.forced += picture.forced ? 1 : 0;
  }
  summary.streams.push_back(stream);
}

}  // namespace

DiscSummary SummarisePgsFile(const std::filesystem::path& file, const DiscReadOptions& options,
                             bool decodePictures) {
  Report report;
  report.keepGoing = true;
  DiscSummary summary;
  summary.kind = "PGS";
  AddStream(summary, ReadPgsFromFile(file, options, report), 0, "", options, decodePictures,
            report);
  summary.problems = std::move(report.problems);
  return summary;
}

DiscSummary SummariseVobSubFile(const std::filesystem::path& file, const DiscReadOptions& options,
                                bool decodePictures) {
  Report report;
  report.keepGoing = true;
  DiscSummary summary;
  summary.kind = "VobSub";
  const VobSubFiles files = ReadVobSubFiles(file, report);
  for (const VobSubLanguage& language : files.index.languages) {
    AddStream(summary,
              ReadVobSubLanguage(files.index, language, files.sub, file.string(), files.subName,
                                 options, DiscLimits{}, report),
              language.index, language.code, options, decodePictures, report);
  }
  summary.problems = std::move(report.problems);
  return summary;
}

}  // namespace xsub::track
