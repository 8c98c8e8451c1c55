// The clock, the pause, the pacing wait and the tick count, with the fake clock that tests step instead of waiting.
#include "frame/platform.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "frame/platform_internal.h"

namespace easel::platform {
namespace {

constexpr std::uint64_t kNanosPerMilli = 1000000u;

struct ClockSeam {
  bool fake = false;            // tests drive the clock
  std::uint64_t fakeNanos = 0;  // ns, the fake clock's reading
  int lastSleep = -1;           // ms, last sleep requested under the fake clock
  int sleeps = 0;               // sleeps requested under the fake clock
  int inputAfter = 0;           // ms into a pacing wait at which input arrives; 0: none does
};
ClockSeam clockSeam;

}  // namespace

std::uint64_t nowNanos() {
  if (clockSeam.fake) return clockSeam.fakeNanos;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint32_t nowMillis() { return static_cast<std::uint32_t>(nowNanos() / kNanosPerMilli); }

std::uint32_t tickCount() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Mixing in the process id keeps two sketches started in the same
  // millisecond from drawing the same colours.
  return static_cast<std::uint32_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint32_t>(ts.tv_nsec / 1000000) +
         static_cast<std::uint32_t>(getpid()) * 2654435761u;
}

namespace {

// The fake clock's side of both waits: advance instead of blocking, and
// remember what was asked.
bool fakeWait(int milliseconds) {
  if (!clockSeam.fake) return false;
  clockSeam.lastSleep = milliseconds;
  ++clockSeam.sleeps;
  if (milliseconds > 0) clockSeam.fakeNanos += static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli;
  return true;
}

timespec asTimespec(std::uint64_t nanos) {
  return timespec{static_cast<time_t>(nanos / 1000000000u), static_cast<long>(nanos % 1000000000u)};
}

// nanosleep is never restarted after a signal handler: go on with what the
// kernel says is left, which no clock reading can stretch.
void sleepOnTheKernelsTimer(std::uint64_t nanos) {
  timespec left = asTimespec(nanos);
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

void sleepMillis(int milliseconds) {
  if (fakeWait(milliseconds) || milliseconds <= 0) return;
  sleepOnTheKernelsTimer(static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli);
}

WaitEnd waitForNextTick(int milliseconds) {
  if (clockSeam.fake && clockSeam.inputAfter > 0 && milliseconds > clockSeam.inputAfter) {
    fakeWait(milliseconds);
    clockSeam.fakeNanos -= static_cast<std::uint64_t>(milliseconds - clockSeam.inputAfter) * kNanosPerMilli;
    return WaitEnd::Input;
  }
  if (fakeWait(milliseconds) || milliseconds <= 0) return WaitEnd::Elapsed;
  // The ending signals stay blocked from the test of the flag to the wait,
  // which unblocks them atomically: one that comes in between is delivered
  // inside ppoll and ends it. One delivered to another thread is passed on
  // to this one (platform_signals.cpp), so it ends the wait too, and so
  // does a wake another thread asks for (wakeLoop).
  const sigset_t ending = internal::endingSignalSet();
  sigset_t during;
  pthread_sigmask(SIG_BLOCK, &ending, &during);
  WaitEnd end = WaitEnd::Elapsed;
  if (internal::inputQueued()) end = WaitEnd::Input;
  pollfd connection{internal::inputDescriptor(), POLLIN, 0};
  const nfds_t watched = connection.fd >= 0 ? 1 : 0;
  std::uint64_t left = static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli;  // ns
  while (end == WaitEnd::Elapsed && internal::arrivedSignal == 0 && internal::loopWakeAsked == 0) {
    const std::uint64_t before = nowNanos();
    const timespec timeout = asTimespec(left);
    const int ready = ppoll(&connection, watched, &timeout, &during);
    if (ready > 0) end = WaitEnd::Input;
    // The kernel's timer ran out: the time asked has passed, whatever the
    // clock says now.
    if (ready >= 0 || errno != EINTR) break;
    // A signal that does not end the sketch (the program's own timer)
    // interrupted it: go on with what is left. A clock that went back, or
    // leapt past the rest, cannot say how much that is; ending the wait
    // early is what never freezes the sketch.
    const std::uint64_t after = nowNanos();
    if (after < before || after - before >= left) break;
    left -= after - before;
  }
  pthread_sigmask(SIG_SETMASK, &during, nullptr);
  return end;
}

bool inputWaiting() {
  // Under the fake clock no wait looks at the X connection, and neither does
  // this: a test's ticks then do what its clock says, whatever the server
  // sends meanwhile (another test's window uncovering this one).
  return !clockSeam.fake && internal::inputWaitingNow();
}

PauseLimit::PauseLimit(double seconds) : limitMicros_(static_cast<long long>(seconds * 1e6)) {}

void PauseLimit::pause() {
  // The real clock's pause whatever the clock seam says: the X server the
  // limit waits for runs on real time.
  sleepOnTheKernelsTimer(kNanosPerMilli);
  pausedMicros_ += kNanosPerMilli / 1000;
}

namespace testing {
void useFakeClock(std::uint64_t startMillis) {
  clockSeam = ClockSeam{};
  clockSeam.fake = true;
  clockSeam.fakeNanos = startMillis * kNanosPerMilli;
}
void useRealClock() { clockSeam = ClockSeam{}; }
void setFakeMillis(std::uint64_t millis) { clockSeam.fakeNanos = millis * kNanosPerMilli; }
void advanceFakeMillis(std::uint64_t millis) { clockSeam.fakeNanos += millis * kNanosPerMilli; }
int lastSleepMillis() { return clockSeam.lastSleep; }
int sleepCount() { return clockSeam.sleeps; }
void inputArrivesDuringWaits(int afterMillis) { clockSeam.inputAfter = afterMillis > 0 ? afterMillis : 0; }
}  // namespace testing

}  // namespace easel::platform
