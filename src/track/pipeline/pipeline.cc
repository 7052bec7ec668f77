// The chain loop: items in chains on the jobs' threads, each result in its own slot so that the
// track is the same for any number of jobs, and the packets streamed in time order.
#include "track/pipeline/pipeline.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "track/base/parallel.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/picture_encoder.h"
#include "track/picture/reduction_notes.h"
#include "track/pipeline/memory_budget.h"

namespace xsub::track {
namespace {

// Item numbers where a chain starts: an item that continues the one before is made after it,
// on the same job.
std::vector<std::size_t> ChainStarts(const PicturePlan& plan) {
  std::vector<std::size_t> starts;
  for (std::size_t item = 0; item < plan.ItemCount(); ++item) {
    if (item == 0 || !plan.ContinuesPrevious(item)) starts.push_back(item);
  }
  return starts;
}

// Tells progress one call at a time, whichever thread finishes.
class ProgressTeller {
 public:
  ProgressTeller(const Progress& progress, std::size_t total)
      : progress_(progress), total_(total) {}
  void Tell() {
    if (!progress_) return;
    const std::lock_guard<std::mutex> hold(lock_);
    progress_(++done_, total_);
  }

 private:
  const Progress& progress_;
  const std::size_t total_;
  std::mutex lock_;
  std::size_t done_ = 0;
};

// What one item may cost its job: a picture of the frame it is made in or written in, whichever
// is larger, beside what the job's worker holds throughout.
uint64_t ItemCost(const PicturePlan& plan, int32_t width, int32_t height) {
  return PictureCost(std::max(plan.FrameWidth(), width), std::max(plan.FrameHeight(), height)) +
         plan.WorkerBytes();
}

// Runs work(item, worker) for every item of plan, chain by chain, then done(item). An item may
// cost its job itemCost while it is made: the jobs share a budget for that, so that large
// pictures run on fewer jobs at a time.
template <typename Work, typename Done>
void RunChains(PicturePlan& plan, int32_t jobs, const Progress& progress, uint64_t itemCost,
               Work&& work, Done&& done) {
  jobs = JobsWithinBudget(jobs, itemCost);
  const std::vector<std::size_t> starts = ChainStarts(plan);
  const std::size_t items = plan.ItemCount();
  ProgressTeller teller(progress, items);
  plan.Start(std::max<std::size_t>(
      1,
      std::min<std::size_t>(starts.size(), static_cast<std::size_t>(std::max<int32_t>(jobs, 1)))));
  ForEachItem(starts.size(), jobs, [&](std::size_t chain, std::size_t worker) {
    const std::size_t end = chain + 1 < starts.size() ? starts[chain + 1] : items;
    for (std::size_t item = starts[chain]; item < end; ++item) {
      work(item, starts[chain], worker);
      done(item);
      teller.Tell();
    }
  });
}

// One item's pictures reduced and encoded as they come, each after the frame rules.
class EncodingOut final : public PictureOut {
 public:
  EncodingOut(const Reduce& reduce, const FrameContext& frame, std::vector<PictureOutcome>& out,
              const PictureOutcome* before)
      : reduce_(reduce), frame_(frame), out_(out), before_(before) {}

  void Take(TimedPicture&& picture) override {
    if (!ApplyPictureStages(picture, frame_)) return;
    IndexedPicture indexed;
    PictureOutcome outcome = ReducePicture(std::move(picture), reduce_, Before(), indexed);
    Finish(picture, indexed, std::move(outcome));
  }
  void Take(const TimedPicture& picture) override {
    if (StagesChange(picture, frame_)) {
      Take(TimedPicture(picture));
      return;
    }
    IndexedPicture indexed;
    Finish(picture, indexed, ReducePicture(picture, reduce_, Before(), indexed));
  }
  void Fail(Problem problem) override {
    out_.emplace_back();
    out_.back().problem = std::move(problem);
  }
  // The frame rules that fit a picture to the video read and make RGBA.
  bool TakesPaletted() const override { return reduce_.TakesPaletted() && !frame_.fit; }

 private:
  // The outcome of the picture before on the chain: this item's last so far, or the one
  // before the item.
  const PictureOutcome* Before() const { return out_.empty() ? before_ : &out_.back(); }

  // A picture that shows nothing after its reduction becomes no packet: the reducer's colours
  // still go on to the next picture of a fade, and its notes tell of nothing shown.
  void Finish(const TimedPicture& timed, const IndexedPicture& indexed, PictureOutcome outcome) {
    if (!outcome.problem) {
      if (ShowsNothing(indexed.indices)) {
        outcome.notes.clear();
      } else {
        EncodeReduced(timed, indexed, outcome);
      }
    }
    out_.push_back(std::move(outcome));
  }

  const Reduce& reduce_;
  const FrameContext& frame_;
  std::vector<PictureOutcome>& out_;
  const PictureOutcome* before_;
};

// Takes each item's outcomes in time order as soon as every item before it is done: its
// packets go to the sink (or into the track, for a sink that keeps them), its faults and notes
// to what the end tells, and the outcomes are let go, so that a run holds no outcome of an item
// long done whatever the length of the track.
class InOrder {
 public:
  InOrder(PacketSink& sink, std::vector<std::vector<PictureOutcome>>& outcomes,
          std::size_t mostPictures, bool resizes, bool keepGoing, Report& report)
      : sink_(sink),
        outcomes_(outcomes),
        streams_(sink.Streams(mostPictures)),
        resizes_(resizes),
        keepGoing_(keepGoing),
        report_(report),
        done_(outcomes.size(), false) {}

  void Done(std::size_t item) {
    std::vector<std::pair<std::size_t, EncodedPicture*>> ready;
    std::size_t from = 0;
    std::size_t to = 0;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      done_[item] = true;
      from = next_;
      for (; next_ < done_.size() && done_[next_]; ++next_) {
        for (PictureOutcome& outcome : outcomes_[next_]) Gather(outcome, ready);
      }
      to = next_;
    }
    for (const auto& [index, picture] : ready) sink_.Stream(index, *picture);
    // Items before next_ are this call's alone now.
    for (std::size_t at = from; at < to; ++at) std::vector<PictureOutcome>().swap(outcomes_[at]);
  }

  // Once every item is done, for the end of the run: the packets a sink that does not stream
  // leaves in the track, the first fault (keep-going's go to report as they come), the notes
  // and how many pictures were resized to nothing.
  std::vector<EncodedPicture>& kept() { return kept_; }
  std::optional<Problem>& firstFault() { return firstFault_; }
  const ReductionNotes& notes() const { return notes_; }
  std::size_t resizedAway() const { return resizedAway_; }

 private:
  void Gather(PictureOutcome& outcome,
              std::vector<std::pair<std::size_t, EncodedPicture*>>& ready) {
    notes_.Add(outcome);
    if (outcome.problem) {
      // Nothing else tells a fault while the items run, so these come in time order.
      if (keepGoing_) {
        report_.Fail(std::move(*outcome.problem));
      } else if (!firstFault_) {
        firstFault_ = std::move(outcome.problem);
      }
      return;
    }
    if (!outcome.encoded) {
      // A resized picture whose reduction shows nothing was resized away as much as one the
      // scaler left empty.
      if (resizes_) ++resizedAway_;
      return;
    }
    if (streams_) {
      ready.emplace_back(packet_++, &*outcome.encoded);
    } else {
      kept_.push_back(std::move(*outcome.encoded));
    }
  }

  PacketSink& sink_;
  std::vector<std::vector<PictureOutcome>>& outcomes_;
  const bool streams_;
  const bool resizes_;
  const bool keepGoing_;
  Report& report_;
  std::mutex lock_;
  std::vector<bool> done_;
  std::size_t next_ = 0;    // the first item not done
  std::size_t packet_ = 0;  // the time-order index of the next packet streamed
  std::vector<EncodedPicture> kept_;
  std::optional<Problem> firstFault_;
  ReductionNotes notes_;
  std::size_t resizedAway_ = 0;
};

// One item's pictures kept as RGBA after the frame rules.
class CollectingOut final : public PictureOut {
 public:
  CollectingOut(const FrameContext& frame, std::vector<TimedPicture>& pictures,
                std::vector<std::pair<std::size_t, Problem>>& problems)
      : frame_(frame), pictures_(pictures), problems_(problems) {}

  void Take(TimedPicture&& picture) override {
    if (!ApplyPictureStages(picture, frame_)) return;
    // What a reducer of the whole track needs is RGBA; the exact indices stay beside it.
    if (picture.exact) picture.picture = PaintIndexed(*picture.exact);
    pictures_.push_back(std::move(picture));
  }
  void Take(const TimedPicture& picture) override { Take(TimedPicture(picture)); }
  void Fail(Problem problem) override {
    problems_.emplace_back(pictures_.size(), std::move(problem));
  }

 private:
  const FrameContext& frame_;
  std::vector<TimedPicture>& pictures_;
  std::vector<std::pair<std::size_t, Problem>>& problems_;  // with the pictures before each
};

// Pictures made only to see whether they can be.
class DiscardingOut final : public PictureOut {
 public:
  void Take(TimedPicture&&) override {}
  void Take(const TimedPicture&) override {}
  void Fail(Problem problem) override {
    if (!problem_) problem_ = std::move(problem);
  }
  std::optional<Problem>& problem() { return problem_; }

 private:
  std::optional<Problem> problem_;
};

// Once every item is done: the plan's own notes, then the stages', and what the track is,
// before the pictures' faults and notes are told; result is a Track or an EncodedTrack.
template <typename Result>
void FinishTrack(PicturePlan& plan, const FrameContext& frame, Report& report, Result& track) {
  plan.Finish(report);
  TellStageNotes(frame, report);
  track.frameWidth = frame.width;
  track.frameHeight = frame.height;
  const TrackMetadata metadata = plan.Metadata();
  track.language = metadata.language;
  track.bdn = DescriptionInFrame(metadata.bdn, frame);
}

}  // namespace

std::vector<bool> CheckPlanned(PicturePlan& plan, int32_t jobs, Report& report) {
  std::vector<std::optional<Problem>> problems(plan.ItemCount());
  RunChains(
      plan, jobs, nullptr, ItemCost(plan, plan.FrameWidth(), plan.FrameHeight()),
      [&](std::size_t item, std::size_t, std::size_t worker) {
        DiscardingOut out;
        plan.MakePictures(item, worker, out);
        problems[item] = std::move(out.problem());
      },
      [](std::size_t) {});
  Report ignored;
  plan.Finish(ignored);
  std::vector<bool> made(problems.size());
  for (std::size_t i = 0; i < problems.size(); ++i) {
    made[i] = !problems[i];
    if (problems[i]) report.Fail(std::move(*problems[i]));
  }
  return made;
}

EncodedTrack EncodePlanned(PicturePlan& plan, const Reduce& reduce, int32_t jobs,
                           const Progress& progress, PacketSink& sink, Report& report,
                           const FrameOptions& options) {
  const FrameContext frame = OutputFrame(plan.FrameWidth(), plan.FrameHeight(), options);
  std::vector<std::vector<PictureOutcome>> outcomes(plan.ItemCount());
  const bool resizes = frame.fit && frame.fit->geometry().Resizes();
  InOrder inOrder(sink, outcomes, plan.MostPictures(), resizes, report.keepGoing, report);
  // The colours of each worker's last picture on its chain, for the next item of the chain:
  // the item's own outcomes may be let go before that one starts.
  struct ChainTail {
    bool known = false;
    PictureOutcome colors;  // only its colours
  };
  std::vector<ChainTail> tails(static_cast<std::size_t>(std::max<int32_t>(jobs, 1)));
  RunChains(
      plan, jobs, progress, ItemCost(plan, frame.width, frame.height),
      [&](std::size_t item, std::size_t chainStart, std::size_t worker) {
        ChainTail& tail = tails[worker];
        if (item == chainStart) tail.known = false;
        EncodingOut out(reduce, frame, outcomes[item], tail.known ? &tail.colors : nullptr);
        plan.MakePictures(item, worker, out);
        if (!outcomes[item].empty()) {
          tail.colors.colors = outcomes[item].back().colors;
          tail.known = true;
        }
      },
      [&](std::size_t item) { inOrder.Done(item); });
  if (resizes) {
    FitTally tally;
    tally.resizedAway = inOrder.resizedAway();
    frame.fitCounts->Add(tally);
  }
  // A run stopped by a fault tells none of the plan's notes (a script read as Latin-1, say):
  // its refusal is its one line.
  if (inOrder.firstFault()) report.Fail(std::move(*inOrder.firstFault()));
  EncodedTrack encoded;
  FinishTrack(plan, frame, report, encoded);
  encoded.pictures = std::move(inOrder.kept());
  inOrder.notes().Tell(report);
  return encoded;
}

Track CollectPlanned(PicturePlan& plan, int32_t jobs, const Progress& progress, Report& report,
                     const FrameOptions& options) {
  const FrameContext frame = OutputFrame(plan.FrameWidth(), plan.FrameHeight(), options);
  std::vector<std::vector<TimedPicture>> pictures(plan.ItemCount());
  std::vector<std::vector<std::pair<std::size_t, Problem>>> problems(plan.ItemCount());
  RunChains(
      plan, jobs, progress, ItemCost(plan, frame.width, frame.height),
      [&](std::size_t item, std::size_t, std::size_t worker) {
        CollectingOut out(frame, pictures[item], problems[item]);
        plan.MakePictures(item, worker, out);
      },
      [](std::size_t) {});
  if (!report.keepGoing) {
    // As EncodePlanned: the first fault stops the run before the plan's notes.
    for (auto& ofItem : problems) {
      if (!ofItem.empty()) report.Fail(std::move(ofItem.front().second));
    }
  }
  Track track;
  FinishTrack(plan, frame, report, track);
  for (std::size_t item = 0; item < pictures.size(); ++item) {
    std::size_t kept = 0;
    for (auto& [before, problem] : problems[item]) {
      for (; kept < before; ++kept) track.pictures.push_back(std::move(pictures[item][kept]));
      report.Fail(std::move(problem));
    }
    for (; kept < pictures[item].size(); ++kept) {
      track.pictures.push_back(std::move(pictures[item][kept]));
    }
  }
  return track;
}

}  // namespace xsub::track
