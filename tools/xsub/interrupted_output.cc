#include "xsub/interrupted_output.h"

#include <pthread.h>

#include <csignal>
#include <ctime>
#include <string_view>
#include <system_error>

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

bool Ignored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

RemovedIfInterrupted::RemovedIfInterrupted(const fs::path& destination) {
  parent_ = destination.parent_path();
  if (parent_.empty()) parent_ = ".";
  stem_ = destination.filename().string();
  earlier_ = TemporaryNames();
  sigemptyset(&held_);
  // A signal the user had ignored (nohup) stays ignored.
  for (const int signal : kEndingSignals) {
    if (!Ignored(signal)) sigaddset(&held_, signal);
  }
  pthread_sigmask(SIG_BLOCK, &held_, &previousMask_);
  watcher_ = std::thread([this] { Watch(); });
}

RemovedIfInterrupted::~RemovedIfInterrupted() {
  done_ = true;
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

// The name the track library gives the directory it stages a track in: "." + stem +
// ".partial-" + a number, matched in parts, since GCC 12 warns falsely about building it.
bool RemovedIfInterrupted::IsTemporaryName(const std::string& name) const {
  static constexpr std::string_view kPartial = ".partial-";
  return name.size() > 1 + stem_.size() + kPartial.size() && name[0] == '.' &&
         name.compare(1, stem_.size(), stem_) == 0 &&
         name.compare(1 + stem_.size(), kPartial.size(), kPartial) == 0;
}

std::set<std::string> RemovedIfInterrupted::TemporaryNames() const {
  std::set<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(parent_, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (IsTemporaryName(name)) names.insert(name);
  }
  return names;
}

void RemovedIfInterrupted::RemoveNewTemporaries() const {
  for (const std::string& name : TemporaryNames()) {
    if (earlier_.count(name) != 0) continue;
    // The jobs may still be writing into it: once it is gone they cannot, so try until it is.
    std::error_code error;
    for (int attempt = 0; attempt < 100 && fs::exists(parent_ / name, error); ++attempt) {
      fs::remove_all(parent_ / name, error);
    }
  }
}

void RemovedIfInterrupted::Watch() {
  // Woken now and then to see whether the command is done, since nothing else wakes sigwait.
  const timespec interval = {0, 50 * 1000 * 1000};
  while (!done_) {
    const int signal = sigtimedwait(&held_, nullptr, &interval);
    if (signal <= 0) continue;
    RemoveNewTemporaries();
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
