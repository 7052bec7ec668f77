// A track being written goes into a temporary directory, moved into place at the end. A signal
// that ends the process would leave that directory behind, half full; this removes it first.
#ifndef XSUB_TOOLS_CLI_INTERRUPTED_OUTPUT_H_
#define XSUB_TOOLS_CLI_INTERRUPTED_OUTPUT_H_

#include <signal.h>

#include <atomic>
#include <thread>

namespace xsub::tool {

// The signals that end a process by default and can be caught.
extern const int kEndingSignals[];
extern const std::size_t kEndingSignalCount;

// For the life of the object, the ending signals (those not ignored) are held back from every
// thread and taken by one of its own, which removes the temporary directories of this process's
// unfinished outputs (never another run's), then ends the process by the same signal. Make it
// before any thread that writes starts, so that those threads inherit the held signals. A
// SIGPIPE or SIGXFSZ that a write itself raises stays with its thread, so that write fails with
// its reason instead.
class RemovedIfInterrupted {
 public:
  RemovedIfInterrupted();
  ~RemovedIfInterrupted();
  RemovedIfInterrupted(const RemovedIfInterrupted&) = delete;
  RemovedIfInterrupted& operator=(const RemovedIfInterrupted&) = delete;

 private:
  void Watch();

  sigset_t held_;
  sigset_t previousMask_;
  int wake_ = 0;  // the held signal that tells the watcher the work is done
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_INTERRUPTED_OUTPUT_H_
