#pragma once
// What the ending-signal side of the platform layer leaves for the pacing
// wait, which must end at once when a signal that ends the sketch arrives.
// Not installed.

#include <csignal>

namespace easel::platform::internal {

// Hidden, so that a shared build reads them as directly as a static one.

// SIGINT, SIGTERM and SIGHUP.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
[[gnu::visibility("hidden")]] sigset_t endingSignalSet();

// The ending signal that has arrived, or 0. Written only by the handler.
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t arrivedSignal;

}  // namespace easel::platform::internal
