// Where a fault comes from, the error the track library throws, and the report a run keeps
// beside its result: faults skipped in keep-going mode and notes of choices made for the caller.
#ifndef XSUB_TRACK_PROBLEM_HPP_
#define XSUB_TRACK_PROBLEM_HPP_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xsub::track {

// Where a fault or a picture comes from. event and line are 1-based; 0 means none. A stream
// that names no events (a disc's track) gives its picture's position instead: "byte 4096,
// 00:01:02.345", told in place of the event.
struct Place {
  Place() = default;
  Place(std::string fileName, int32_t eventNumber = 0, int32_t lineNumber = 0)
      : file(std::move(fileName)), event(eventNumber), line(lineNumber) {}

  std::string file;
  int32_t event = 0;
  int32_t line = 0;
  std::string position;
};

struct Problem {
  Problem() = default;
  Problem(Place where, std::string what) : place(std::move(where)), message(std::move(what)) {}

  Place place;
  std::string message;
  // "film.srt:12: event 3: the end comes before the start", "film.sup: byte 4096,
  // 00:01:02.345: ..."
  std::string Text() const;
};

class TrackError : public std::runtime_error {
 public:
  explicit TrackError(Problem problem);
  const Problem& problem() const noexcept { return problem_; }

 private:
  Problem problem_;
};

// What makes two problems of one kind: the message with its numbers and quoted names left out,
// so that "object 7 is not defined" and "object 9 is not defined" are one kind.
std::string ProblemKind(std::string_view message);

// Problems as a run finds them, bounded whatever the input holds: the first kListedOfAKind of
// each kind in the order found, and a count of the rest. A hostile stream may hold millions of
// one fault; listing each would cost memory and lines and tell nothing more. Past kMostKinds
// kinds, the problems of a new kind are only counted. Item is a Problem, or any fault with a
// message.
template <typename Item>
class ListedProblems {
 public:
  static constexpr std::size_t kListedOfAKind = 100;
  static constexpr std::size_t kMostKinds = 100;

  // Problems left out of the list: those of one kind past its first kListedOfAKind, which the
  // last listed one stands for, or (like null) those of kinds past kMostKinds.
  struct Unlisted {
    const Item* like = nullptr;
    std::size_t count = 0;
  };

  void push_back(Item item) {
    ++found_;
    const std::string kind = ProblemKind(item.message);
    auto at = kinds_.find(kind);
    if (at == kinds_.end()) {
      if (kinds_.size() == kMostKinds) {
        ++otherKinds_;
        return;
      }
      at = kinds_.emplace(kind, Kind{}).first;
    }
    Kind& of = at->second;
    if (of.listed == kListedOfAKind) {
      ++of.unlisted;
      return;
    }
    ++of.listed;
    of.last = listed_.size();
    listed_.push_back(std::move(item));
  }

  // The problems listed, in the order found.
  std::size_t size() const { return listed_.size(); }
  bool empty() const { return listed_.empty(); }
  const Item& operator[](std::size_t index) const { return listed_[index]; }
  const Item& front() const { return listed_.front(); }
  typename std::vector<Item>::const_iterator begin() const { return listed_.begin(); }
  typename std::vector<Item>::const_iterator end() const { return listed_.end(); }

  // Every problem found, listed or not.
  std::size_t found() const { return found_; }

  // In the order their kinds were first found; the kinds past kMostKinds last.
  std::vector<Unlisted> unlisted() const {
    std::vector<std::pair<std::size_t, Unlisted>> byFirst;
    for (const auto& [kind, of] : kinds_) {
      if (of.unlisted > 0) byFirst.push_back({of.last, {&listed_[of.last], of.unlisted}});
    }
    std::sort(byFirst.begin(), byFirst.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Unlisted> result;
    for (const auto& entry : byFirst) result.push_back(entry.second);
    if (otherKinds_ > 0) result.push_back({nullptr, otherKinds_});
    return result;
  }

  // "3 problems found, listed above", or how many the list leaves out.
  std::string FoundText() const {
    std::string text =
        std::to_string(found_) + (found_ == 1 ? " problem found, " : " problems found, ");
    if (found_ == listed_.size()) return text + "listed above";
    return text + "the first " + std::to_string(kListedOfAKind) + " of each kind listed above";
  }

  // "and 5162124 more problems like \"...\"", one line an Unlisted.
  std::vector<std::string> UnlistedLines() const {
    std::vector<std::string> lines;
    for (const Unlisted& more : unlisted()) lines.push_back(UnlistedText(more.like, more.count));
    return lines;
  }

 private:
  struct Kind {
    std::size_t listed = 0;
    std::size_t unlisted = 0;
    std::size_t last = 0;  // in listed_
  };

  static std::string UnlistedText(const Item* like, std::size_t count) {
    std::string text =
        "and " + std::to_string(count) + (count == 1 ? " more problem" : " more problems");
    if (like == nullptr) return text + " of other kinds, not listed";
    return text + " like \"" + like->message + "\", not listed";
  }

  std::vector<Item> listed_;
  std::map<std::string, Kind> kinds_;
  std::size_t otherKinds_ = 0;
  std::size_t found_ = 0;
};

using ProblemList = ListedProblems<Problem>;

// What a run found beside its result. Notes tell of choices made for the caller (a file read as
// Latin-1, an animation split at the frame rate up to the cap); problems are faults skipped in
// keep-going mode.
struct Report {
  bool keepGoing = false;
  ProblemList problems;
  std::vector<std::string> notes;

  // Throws TrackError unless keepGoing, in which case it records the problem.
  void Fail(Problem problem);
  void Note(std::string note);
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_PROBLEM_HPP_
