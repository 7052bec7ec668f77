#include "cli/interrupted_output.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

bool Ignored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                              SIGALRM, SIGPIPE, SIGXFSZ, SIGVTALRM, SIGPROF, SIGXCPU};
const std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

RemovedIfInterrupted::RemovedIfInterrupted() {
  sigemptyset(&held_);
  // A signal the user had ignored (nohup) stays ignored.
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    if (!Ignored(kEndingSignals[i])) sigaddset(&held_, kEndingSignals[i]);
  }
  pthread_sigmask(SIG_BLOCK, &held_, &previousMask_);
  // With every ending signal ignored there is nothing to watch for.
  for (std::size_t i = 0; i < kEndingSignalCount && wake_ == 0; ++i) {
    if (sigismember(&held_, kEndingSignals[i]) == 1) wake_ = kEndingSignals[i];
  }
  if (wake_ != 0) watcher_ = std::thread([this] { Watch(); });
}

RemovedIfInterrupted::~RemovedIfInterrupted() {
  if (watcher_.joinable()) {
    // The watcher waits for nothing but signals, so one of them, sent to it alone by this
    // process, tells it the work is done: the command ends at once rather than at its next look.
    done_ = true;
    pthread_kill(watcher_.native_handle(), wake_);
    watcher_.join();
  }
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void RemovedIfInterrupted::Watch() {
  const pid_t self = getpid();
  while (true) {
    siginfo_t info{};
    const int signal = sigwaitinfo(&held_, &info);
    if (signal <= 0) continue;  // interrupted by a signal outside the set
    // The destructor's wake comes from this process once the work is done; the same signal from
    // a user's kill names another sender. (glibc reports a thread's signal as SI_USER.)
    const bool fromHere = info.si_code == SI_USER || info.si_code == SI_TKILL;
    if (signal == wake_ && done_ && fromHere && info.si_pid == self) return;
    track::RemoveUnfinishedOutputs();
    // Ended by the signal itself, so that the caller sees the usual status.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
  }
}

}  // namespace xsub::tool
