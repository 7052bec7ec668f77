#include "cli/interrupted_output.h"

#include <pthread.h>

#include <csignal>
#include <ctime>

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
  watcher_ = std::thread([this] { Watch(); });
}

RemovedIfInterrupted::~RemovedIfInterrupted() {
  done_ = true;
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void RemovedIfInterrupted::Watch() {
  // Woken now and then to see whether the command is done, since nothing else wakes sigwait.
  const timespec interval = {0, 50 * 1000 * 1000};
  while (!done_) {
    const int signal = sigtimedwait(&held_, nullptr, &interval);
    if (signal <= 0) continue;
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
