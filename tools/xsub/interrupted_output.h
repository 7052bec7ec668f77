// A track being written goes into a temporary directory beside its destination, renamed into
// place at the end. An ending signal would leave that directory behind, half full; this removes
// it first.
#ifndef XSUB_TOOLS_XSUB_INTERRUPTED_OUTPUT_H_
#define XSUB_TOOLS_XSUB_INTERRUPTED_OUTPUT_H_

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace xsub::tool {

// For the life of the object, SIGHUP, SIGINT and SIGTERM (those not ignored) are held back from
// every thread and taken by one of its own, which removes the temporary directories made for
// destination since the object was made, then ends the process by the same signal. Make it
// before any thread that writes starts, so that those threads inherit the held signals.
class RemovedIfInterrupted {
 public:
  explicit RemovedIfInterrupted(const std::filesystem::path& destination);
  ~RemovedIfInterrupted();
  RemovedIfInterrupted(const RemovedIfInterrupted&) = delete;
  RemovedIfInterrupted& operator=(const RemovedIfInterrupted&) = delete;

 private:
  void Watch();
  bool IsTemporaryName(const std::string& name) const;
  std::set<std::string> TemporaryNames() const;
  void RemoveNewTemporaries() const;

  std::filesystem::path parent_;
  std::string stem_;  // the destination's name
  std::set<std::string> earlier_;
  sigset_t held_;
  sigset_t previousMask_;
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_XSUB_INTERRUPTED_OUTPUT_H_
