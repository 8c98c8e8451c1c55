// One core event notified with 0, 1 and 8 listeners: what a notification
// costs the frame per call. The event has had a listener before every run,
// so all three take the event's lock and copy its list, as every event that
// has ever been listened to does; an event that never had one is measured
// on its own.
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
  // Runs come in any order; without this, the first one to run would meet an
  // event that has never had a listener, and a faster path.
  ofAddListener(ofCoreEvents.mouseMoveEvent, &pool[0], &CountingListener::onMove);
  ofRemoveListener(ofCoreEvents.mouseMoveEvent, &pool[0], &CountingListener::onMove);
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

// What the sketch's own core events cost: nothing ever listens to them, so
// they hold no list and no lock, and notifying reads one pointer.
void BM_NotifyNeverListenedEvent(benchmark::State& state) {
  static ofEvent<ofMouseEventArgs> event;
  static ofMouseEventArgs args;
  const std::uint64_t before = easel_bench::newCalls();
  for (auto _ : state) event.notify(nullptr, args);
  state.counters["new_per_notify"] =
      static_cast<double>(easel_bench::newCalls() - before) / static_cast<double>(state.iterations());
  if (!event.empty()) state.SkipWithError("the event gained a listener");
}
BENCHMARK(BM_NotifyNeverListenedEvent);

}  // namespace
