#pragma once
// What the ending-signal side of the platform layer leaves for the pacing
// sleep, which must end at once when a signal that ends the sketch arrives.
// Not installed.

#include <csignal>

namespace easel::platform::internal {

// Hidden, so that a shared build reads them as directly as a static one.

// The ending signal that has arrived, or 0. Written only by the handler.
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t arrivedSignal;
// Read end of the self-pipe the handler writes a byte into, or -1 before
// catchEndingSignals made it: a sleep that waits on it cannot miss a signal
// that comes between its test of arrivedSignal and the wait.
[[gnu::visibility("hidden")]] extern int wakeRead;

}  // namespace easel::platform::internal
