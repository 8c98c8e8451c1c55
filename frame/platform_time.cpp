// The clock, the pacing sleep and the tick count, with the fake clock that tests step instead of waiting.
#include "frame/platform.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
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

void sleepMillis(int milliseconds) {
  if (clockSeam.fake) {
    clockSeam.lastSleep = milliseconds;
    ++clockSeam.sleeps;
    if (milliseconds > 0) clockSeam.fakeNanos += static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli;
    return;
  }
  if (milliseconds <= 0 || internal::arrivedSignal != 0) return;
  if (internal::wakeRead < 0) {
    timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return;
  }
  // Waiting on the self-pipe instead of nanosleep closes the gap between
  // testing for a signal and starting to sleep: a byte written in between
  // ends the wait at once.
  const std::uint64_t deadline = nowNanos() + static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli;
  for (;;) {
    const std::uint64_t now = nowNanos();
    if (now >= deadline || internal::arrivedSignal != 0) return;
    const std::uint64_t leftMillis = (deadline - now + kNanosPerMilli - 1) / kNanosPerMilli;
    pollfd wake{internal::wakeRead, POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(leftMillis)) > 0) return;
  }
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
