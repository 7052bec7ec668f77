// Where a fault comes from, the error the track library throws, and the report a run keeps
// beside its result: faults skipped in keep-going mode and notes of choices made for the caller.
#ifndef XSUB_TRACK_PROBLEM_HPP_
#define XSUB_TRACK_PROBLEM_HPP_

#include <cstdint>
#include <stdexcept>
#include <string>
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

// What a run found beside its result. Notes tell of choices made for the caller (a file read as
// Latin-1, an animation split at the frame rate up to the cap); problems are faults skipped in
// keep-going mode.
struct Report {
  bool keepGoing = false;
  std::vector<Problem> problems;
  std::vector<std::string> notes;

  // Throws TrackError unless keepGoing, in which case it records the problem.
  void Fail(Problem problem);
  void Note(std::string note);
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_PROBLEM_HPP_
