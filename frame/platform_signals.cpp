// Ending signals noted for the loop, which ends the sketch through the ending module.
#include "frame/platform.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "frame/platform_internal.h"

namespace easel::platform {

namespace internal {
volatile std::sig_atomic_t arrivedSignal = 0;
volatile std::sig_atomic_t loopWakeAsked = 0;

sigset_t endingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}
}  // namespace internal

namespace {

// Read and written by the handler, so of types it may use.
pthread_t waitingThread;                      // the loop's thread, whose wait a signal must end
volatile std::sig_atomic_t waitingKnown = 0;  // waitingThread is set
volatile std::sig_atomic_t passedOn = 0;      // a signal noted on another thread, on its way to the loop's
bool ours[3] = {};                            // which of kEndingSignals carry the kit's handler

// Async-signal-safe: the handler uses it too.
void restoreDefaultAction(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
}

void onEndingSignal(int signal) {
  const int savedErrno = errno;
  const bool onLoopThread = waitingKnown != 0 && pthread_equal(pthread_self(), waitingThread) != 0;
  if (onLoopThread && passedOn == signal) {
    // The copy passed on below: its only work was to interrupt the wait.
    passedOn = 0;
  } else if (internal::arrivedSignal != 0) {
    // A second ending signal (Ctrl-C twice): go now.
    restoreDefaultAction(signal);
    raise(signal);  // delivered as the handler returns, since it is blocked in here
  } else {
    internal::arrivedSignal = signal;
    // The kernel gives a signal to any thread that does not block it, Mesa's
    // own among them; the loop's thread may be waiting, or about to.
    if (waitingKnown != 0 && !onLoopThread) {
      passedOn = signal;
      pthread_kill(waitingThread, signal);
    }
  }
  errno = savedErrno;
}

}  // namespace

void catchEndingSignals() {
  waitingThread = pthread_self();
  waitingKnown = 1;
  for (int i = 0; i < 3; ++i) {
    const int signal = internal::kEndingSignals[i];
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) continue;
    // Anything but the default (the program's own handler, SIG_IGN as nohup
    // leaves it, or ours from an earlier call) stays as it is.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    ending.sa_mask = internal::endingSignalSet();
    // Restarting keeps X and Mesa's blocking calls from seeing EINTR; the
    // pacing wait is never restarted, so the signal ends it.
    ending.sa_flags = SA_RESTART;
    if (sigaction(signal, &ending, nullptr) == 0) ours[i] = true;
  }
}

int endingSignal() { return static_cast<int>(internal::arrivedSignal); }

void dieBySignal(int signal) {
  restoreDefaultAction(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Unreachable for the ending signals, whose default action ends the process.
  _exit(128 + signal);
}

void wakeLoop() {
  // Once: a second copy could arrive after the handler took the first, and
  // would then count as an ending signal of its own.
  if (internal::loopWakeAsked != 0) return;
  internal::loopWakeAsked = 1;
  if (waitingKnown == 0 || pthread_equal(pthread_self(), waitingThread) != 0) return;
  for (int i = 0; i < 3; ++i) {
    if (!ours[i]) continue;
    // The handler takes a copy marked as passed on as a wake only.
    passedOn = internal::kEndingSignals[i];
    pthread_kill(waitingThread, internal::kEndingSignals[i]);
    return;
  }
}

void releaseSignalsInChild() {
  for (int i = 0; i < 3; ++i) {
    if (ours[i]) restoreDefaultAction(internal::kEndingSignals[i]);
    ours[i] = false;
  }
  internal::arrivedSignal = 0;
  internal::loopWakeAsked = 0;
  passedOn = 0;
  waitingKnown = 0;
}

}  // namespace easel::platform
