#include "cli/temporary_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/interrupted_output.h"
#include "cli/tool_error.h"

namespace xsub::tool {
namespace {

// Room for every ending signal; SIGXFSZ is ignored instead while the file exists.
constexpr std::size_t kSignalCount = 16;

// What the signal handler may touch: a fixed buffer and a flag, nothing that allocates.
char gTemporaryPath[PATH_MAX];
volatile sig_atomic_t gHaveTemporary = 0;
struct sigaction gEarlierActions[kSignalCount];
bool gInstalled[kSignalCount];
struct sigaction gEarlierFileSizeAction;

extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (gHaveTemporary) unlink(gTemporaryPath);
  gHaveTemporary = 0;
  // SA_RESETHAND put back the default action; the signal stays blocked until this returns, and
  // then ends the process as it would have without the handler.
  raise(signal);
}

// Holds the ending signals back for a scope, so that the path and the flag change together with
// the file they name.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) sigaddset(&ending, kEndingSignals[i]);
    sigprocmask(SIG_BLOCK, &ending, &earlier_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &earlier_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t earlier_;
};

// A signal the user had ignored (nohup) stays ignored.
void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndEnd;
  // glibc spells the flag as an unsigned 0x80000000 for a field of type int.
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignalCount; ++i)
    sigaddset(&action.sa_mask, kEndingSignals[i]);
  for (std::size_t i = 0; i < kEndingSignalCount && i < kSignalCount; ++i) {
    gInstalled[i] = false;
    if (kEndingSignals[i] == SIGXFSZ) continue;
    if (sigaction(kEndingSignals[i], nullptr, &gEarlierActions[i]) != 0) continue;
    if (gEarlierActions[i].sa_handler == SIG_IGN) continue;
    gInstalled[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &gEarlierFileSizeAction);
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < kEndingSignalCount && i < kSignalCount; ++i) {
    if (gInstalled[i]) sigaction(kEndingSignals[i], &gEarlierActions[i], nullptr);
  }
  sigaction(SIGXFSZ, &gEarlierFileSizeAction, nullptr);
}

// Same directory as the target, so that rename never crosses file systems.
std::string TemplateBeside(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return directory + "." + name + ".XXXXXX";
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& target, const std::string& shownName)
    : target_(target) {
  const std::string pattern = TemplateBeside(target);
  if (pattern.size() >= sizeof gTemporaryPath) {
    throw ToolError("cannot write " + shownName + ": " + std::strerror(ENAMETOOLONG));
  }
  const SignalsHeld held;
  InstallHandlers();
  std::memcpy(gTemporaryPath, pattern.c_str(), pattern.size() + 1);
  descriptor_ = mkostemp(gTemporaryPath, O_CLOEXEC);
  if (descriptor_ < 0) {
    const int reason = errno;
    RestoreHandlers();
    throw ToolError("cannot write " + shownName + ": " + std::strerror(reason));
  }
  gHaveTemporary = 1;
}

TemporaryFile::~TemporaryFile() {
  if (descriptor_ >= 0) close(descriptor_);
  const SignalsHeld held;
  if (gHaveTemporary && !renamed_) unlink(gTemporaryPath);
  gHaveTemporary = 0;
  RestoreHandlers();
}

bool TemporaryFile::Close() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return close(descriptor) == 0;
}

bool TemporaryFile::RenameOverTarget() {
  const SignalsHeld held;
  if (rename(gTemporaryPath, target_.c_str()) != 0) return false;
  renamed_ = true;
  gHaveTemporary = 0;
  return true;
}

}  // namespace xsub::tool
