// One core event notified with 0, 1 and 8 listeners: what a notification
// costs the frame per call. Every notification takes the event's lock and
// copies its listener list, which allocates once when the list is not empty.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "easel.h"

namespace {

struct CountingListener {
  int calls = 0;
  void onMove(ofMouseEventArgs&) { ++calls; }
};

void BM_NotifyCoreEvent(benchmark::State& state) {
  const int listeners = static_cast<int>(state.range(0));
  static CountingListener pool[8];
  for (int i = 0; i < listeners; ++i) ofAddListener(ofCoreEvents.mouseMoveEvent, &pool[i], &CountingListener::onMove);
  static ofMouseEventArgs args;
  const std::uint64_t before = easel_bench::newCalls();
  for (auto _ : state) ofCoreEvents.mouseMoveEvent.notify(nullptr, args);
  state.counters["new_per_notify"] =
      static_cast<double>(easel_bench::newCalls() - before) / static_cast<double>(state.iterations());
  for (int i = 0; i < listeners; ++i) {
    ofRemoveListener(ofCoreEvents.mouseMoveEvent, &pool[i], &CountingListener::onMove);
  }
  const long expected = static_cast<long>(state.iterations());
  for (int i = 0; i < listeners; ++i) {
    if (pool[i].calls != expected) state.SkipWithError("a listener missed notifications");
    pool[i].calls = 0;
  }
}
BENCHMARK(BM_NotifyCoreEvent)->Arg(0)->Arg(1)->Arg(8);

}  // namespace
