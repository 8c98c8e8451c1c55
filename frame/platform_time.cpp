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

}  // namespace

void sleepMillis(int milliseconds) {
  if (fakeWait(milliseconds) || milliseconds <= 0) return;
  // nanosleep is never restarted after a signal handler: go on with what is left.
  timespec left = asTimespec(static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli);
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void waitForNextTick(int milliseconds) {
  if (fakeWait(milliseconds) || milliseconds <= 0) return;
  // The ending signals stay blocked from the test of the flag to the wait,
  // which unblocks them atomically: one that comes in between is delivered
  // inside ppoll and ends it. One delivered to another thread is passed on
  // to this one (platform_signals.cpp), so it ends the wait too.
  const sigset_t ending = internal::endingSignalSet();
  sigset_t during;
  pthread_sigmask(SIG_BLOCK, &ending, &during);
  const std::uint64_t deadline = nowNanos() + static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli;
  for (;;) {
    const std::uint64_t now = nowNanos();
    if (now >= deadline || internal::arrivedSignal != 0) break;
    const timespec left = asTimespec(deadline - now);
    ppoll(nullptr, 0, &left, &during);
  }
  pthread_sigmask(SIG_SETMASK, &during, nullptr);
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
}  // namespace testing

}  // namespace easel::platform
