// Ending signals turned into the sketch's normal way out, and the one "exit under way" flag every way out shares.
#include "frame/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "frame/platform_internal.h"

namespace easel::platform {

namespace internal {
volatile std::sig_atomic_t arrivedSignal = 0;
int wakeRead = -1;
}  // namespace internal

namespace {

// Read by the signal handler, so of a type it may read.
volatile std::sig_atomic_t exitFlag = 0;  // an exit is under way; the close notification must not exit again

// ---- Ending signals: the handler notes and wakes, the loop ends the sketch --

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
int wakeWrite = -1;  // the self-pipe's write end, for the handler

// Async-signal-safe: the handler uses it too.
void restoreDefaultAction(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
}

void onEndingSignal(int signal) {
  if (internal::arrivedSignal != 0 || exitFlag != 0) {
    // Already ending (a second Ctrl-C, or one during a slow exit): go now.
    restoreDefaultAction(signal);
    raise(signal);  // delivered as the handler returns, since it is blocked in here
    return;
  }
  internal::arrivedSignal = signal;
  const int savedErrno = errno;
  if (wakeWrite >= 0) {
    const char byte = 1;
    ssize_t ignored = write(wakeWrite, &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

void catchEndingSignals() {
  if (internal::wakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      internal::wakeRead = fds[0];
      wakeWrite = fds[1];
    }
  }
  for (int signal : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) continue;
    // Anything but the default (the program's own handler, SIG_IGN as nohup
    // leaves it, or ours from an earlier call) stays as it is.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    sigemptyset(&ending.sa_mask);
    for (int other : kEndingSignals) sigaddset(&ending.sa_mask, other);
    // Restarting keeps X and Mesa's blocking calls from seeing EINTR; the
    // pacing sleep is woken through the pipe instead.
    ending.sa_flags = SA_RESTART;
    sigaction(signal, &ending, nullptr);
  }
}

int endingSignal() { return static_cast<int>(internal::arrivedSignal); }

void dieBySignal(int signal) {
  restoreDefaultAction(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Unreachable for the ending signals, whose default action ends the process.
  _exit(128 + signal);
}

bool exitUnderWay() { return exitFlag != 0; }
void markExitUnderWay() { exitFlag = 1; }

}  // namespace easel::platform
