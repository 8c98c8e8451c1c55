#pragma once
// Shared by the benchmarks: the one window, the kit's frame driven as GLUT
// drives it, the hand-written pixel projection, allocation counting, and the
// paired comparison of a kit frame with the same frame written by hand.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "allocation_counter.h"

class ofBaseApp;

namespace easel_bench {

constexpr int kWindowSize = 500;

// Frames drawn before timing, so that Mesa's shader compilation and its first
// buffer allocations fall outside the measurement on both sides: up to 30,
// or as many as fit in a quarter of a second, but at least 3.
template <class Frame>
void warmUp(Frame&& frame) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 30; ++i) {
    frame();
    if (i >= 2 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(250)) break;
  }
}

// Attaches `app` the way runLoop does (setup, one update), with the kit's own
// swap sync off so that no frame waits for a vertical blank.
void attachApp(ofBaseApp* app);
void detachApp();

// One frame through the kit: the idle tick, then the display pass.
void kitFrame();

// The pixel projection written out by hand, for the references.
void handProjection(int width, int height);

// operator new calls since the process started.
inline std::uint64_t newCalls() { return easel_test::allocationCounts().news; }

// CPU time of the calling thread, seconds. Mesa rasterises on threads of its
// own; what the kit adds runs on this one.
inline double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One iteration is one kit frame and one hand frame, back to back, in
// alternating order: both sides meet the same machine load, the same Mesa
// heap and the same caches, which separate benchmarks minutes apart do not.
// Reports per-frame CPU time of each side, their ratio, and operator new
// calls per frame of each side.
template <class Kit, class Hand>
void comparePaired(benchmark::State& state, Kit&& kit, Hand&& hand) {
  warmUp(kit);
  warmUp(hand);
  double kitCpu = 0.0, handCpu = 0.0;
  std::uint64_t kitNew = 0, handNew = 0;
  auto timed = [](auto& frame, double& cpu, std::uint64_t& news) {
    const std::uint64_t n0 = newCalls();
    const double t0 = threadCpuSeconds();
    frame();
    cpu += threadCpuSeconds() - t0;
    news += newCalls() - n0;
  };
  bool kitFirst = true;
  for (auto _ : state) {
    if (kitFirst) {
      timed(kit, kitCpu, kitNew);
      timed(hand, handCpu, handNew);
    } else {
      timed(hand, handCpu, handNew);
      timed(kit, kitCpu, kitNew);
    }
    kitFirst = !kitFirst;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["kit_cpu_s"] = kitCpu / frames;
  state.counters["ref_cpu_s"] = handCpu / frames;
  state.counters["ratio"] = kitCpu / handCpu;
  state.counters["kit_new"] = static_cast<double>(kitNew) / frames;
  state.counters["ref_new"] = static_cast<double>(handNew) / frames;
}

}  // namespace easel_bench
