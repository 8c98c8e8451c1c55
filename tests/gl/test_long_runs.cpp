// Sketches run unattended for weeks: pacing, frame timing and the frame
// counter must hold at any age of the process and whatever the clock did.
// Time is stepped through the fake clock, never waited for; only the young
// age is also met on the real clock, over a few passes a millisecond apart.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "frame/glut_window_internal.h"
#include "frame/platform.h"
#include "support/gl_window.h"
#include "support/recording_app.h"

namespace {

namespace fake = easel::platform::testing;

easel::GlutWindowState& state() { return easel::glutWindowState(); }

constexpr std::uint64_t kStart = 100000;     // ms on the fake clock at the restart
constexpr std::uint64_t kDay = 86400000;     // ms
constexpr std::uint64_t k2To31 = std::uint64_t{1} << 31;
constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;

class LongRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::useFakeClock(kStart);
    ofRestartClock();
    easel_test::glWindow().setTargetRate(60.0f);  // 16 ms
    state().run.framesDrawn = 1;
  }
  void TearDown() override {
    easel_test::glWindow().setTargetRate(0.0f);
    state().window.attachedApp = nullptr;
    fake::useRealClock();
    ofRestartClock();
  }
};

// One idle tick after `before` has placed the clock and taken a tick, then
// `event` has moved the clock: how long does it sleep?
struct ClockEventRow {
  const char* name;
  std::uint64_t tickAt;                 // ms since the restart at the previous tick
  void (*event)();                      // what happens to the clock before the next tick
  int expectedSleep;                    // ms, or -1 for no sleep
};
void PrintTo(const ClockEventRow& row, std::ostream* out) { *out << row.name; }

void work(std::uint64_t ms) { fake::advanceFakeMillis(ms); }
// What a display pass leaves for the next tick: the frame of the last update drawn.
void frameDrawn() { state().run.frameOwed = false; }

class PacingAcrossClockEvents : public LongRun, public ::testing::WithParamInterface<ClockEventRow> {};

TEST_P(PacingAcrossClockEvents, NeverSleepsLongerThanOnePeriod) {
  const ClockEventRow row = GetParam();
  fake::setFakeMillis(kStart + row.tickAt);
  // A late previous tick, so that the tick this row starts from sleeps
  // nothing and is taken exactly at tickAt.
  state().run.tickMillis = static_cast<int>(static_cast<std::uint32_t>(ofMillisSinceStart()) - 1000u);
  easel::glut::idleTick();
  const int sleepsBefore = fake::sleepCount();
  frameDrawn();

  row.event();
  easel::glut::idleTick();

  const bool slept = fake::sleepCount() > sleepsBefore;
  if (row.expectedSleep < 0) {
    EXPECT_FALSE(slept) << "slept " << fake::lastSleepMillis() << " ms";
  } else {
    ASSERT_TRUE(slept);
    EXPECT_EQ(fake::lastSleepMillis(), row.expectedSleep);
  }
  EXPECT_LE(fake::lastSleepMillis(), 16);
  // The tick after stays in step: the next one sleeps the rest of its period.
  work(5);
  frameDrawn();
  easel::glut::idleTick();
  EXPECT_EQ(fake::lastSleepMillis(), 11);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, PacingAcrossClockEvents,
    ::testing::Values(
        // Ordinary steps keep the whole-millisecond rule: the rest of the period, none when late.
        ClockEventRow{"onTime", 1000, [] {}, 16}, ClockEventRow{"fiveMsOfWork", 1000, [] { work(5); }, 11},
        ClockEventRow{"exactlyOnePeriod", 1000, [] { work(16); }, 0},
        ClockEventRow{"late", 1000, [] { work(17); }, -1},
        // ofMillisSinceStart changes sign 2^31 ms (24.9 days) after the restart.
        ClockEventRow{"acrossTheSignChange", k2To31 - 8, [] { work(10); }, 6},
        ClockEventRow{"justAfterTheSignChange", k2To31 + 3, [] { work(4); }, 12},
        // The millisecond clock itself wraps at 2^32 ms (49.7 days).
        ClockEventRow{"acrossTheWrap", k2To32 - 5, [] { work(10); }, 6},
        ClockEventRow{"afterARestart", 2900,
                      [] {
                        work(2);
                        ofRestartClock();
                        work(3);
                      },
                      16},
        ClockEventRow{"aWeekForward", 5000, [] { work(7 * kDay); }, -1},
        ClockEventRow{"aMonthForward", 5000, [] { work(30 * kDay); }, 16},  // beyond 2^31 ms: unknown
        ClockEventRow{"aMinuteBack", 120000, [] { fake::setFakeMillis(kStart + 60000); }, 16}),
    [](const ::testing::TestParamInfo<ClockEventRow>& info) { return std::string(info.param.name); });

// ---- Frame timing at any age ------------------------------------------------------

struct AgeRow {
  const char* name;
  std::uint64_t ageMillis;
};
void PrintTo(const AgeRow& row, std::ostream* out) { *out << row.name; }

class TimingAtAge : public LongRun, public ::testing::WithParamInterface<AgeRow> {};

TEST_P(TimingAtAge, IntervalAndEstimateFollowThePacedRate) {
  fake::setFakeMillis(kStart + GetParam().ageMillis);
  // Enough paced frames for the estimate to forget the jump to this age.
  for (int frame = 0; frame < 60; ++frame) {
    easel::glut::idleTick();
    easel::glut::displayPass();
  }
  // Paced at 16 ms: 62.5 frames a second.
  EXPECT_NEAR(ofGetLastInterval(), 0.016, 0.016 * 0.01);
  EXPECT_NEAR(ofGetFpsEstimate(), 62.5, 62.5 * 0.01);
}

// An interval is a whole number of milliseconds: exactly n / 1000 for some n,
// as the tick counter's difference gives it.
bool isWholeMillis(double seconds) { return seconds == std::round(seconds * 1000.0) / 1000.0; }

TEST_P(TimingAtAge, EveryIntervalIsWholeMillisecondsAndPacedOnesExactly16) {
  fake::setFakeMillis(kStart + GetParam().ageMillis);
  for (int frame = 0; frame < 60; ++frame) {
    easel::glut::idleTick();
    easel::glut::displayPass();
    SCOPED_TRACE(frame);
    EXPECT_TRUE(isWholeMillis(ofGetLastInterval())) << ofGetLastInterval() << " s";
    // The first frame measures the jump to this age; every later one is paced.
    if (frame > 0) {
      EXPECT_EQ(ofGetLastInterval(), 0.016);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ages, TimingAtAge,
                         ::testing::Values(AgeRow{"young", 1000}, AgeRow{"oneHour", 3600000},
                                           AgeRow{"tenDays", 10 * kDay}, AgeRow{"thirtyDays", 30 * kDay},
                                           AgeRow{"fourHundredDays", 400 * kDay},
                                           // The 60 frames cross the tick counter's 2^31 and 2^32 marks.
                                           AgeRow{"acrossTheCounters2To31", k2To31 - kStart - 480},
                                           AgeRow{"acrossTheCounters2To32", k2To32 - kStart - 480}),
                         [](const ::testing::TestParamInfo<AgeRow>& info) { return std::string(info.param.name); });

// The real clock reads anywhere between two milliseconds; the interval is
// whole milliseconds all the same (a finer clock would give 0.001312... s).
TEST(TimingOnTheRealClock, EveryIntervalIsWholeMilliseconds) {
  fake::useRealClock();
  ofRestartClock();
  state().run.passTimed = false;  // the first pass measures from the restart
  for (int pass = 0; pass < 5; ++pass) {
    std::this_thread::sleep_for(std::chrono::microseconds(1300));
    easel::glut::displayPass();
    SCOPED_TRACE(pass);
    EXPECT_TRUE(isWholeMillis(ofGetLastInterval())) << ofGetLastInterval() << " s";
    EXPECT_GE(ofGetLastInterval(), 0.001) << "at least the 1.3 ms slept";
  }
}

// ---- The frame counter past INT_MAX -----------------------------------------------

TEST_F(LongRun, FrameCountSaturatesAndMouseInputKeepsArriving) {
  easel_test::Journal journal;
  easel_test::RecordingApp app(journal);
  state().window.attachedApp = &app;
  easel_test::glWindow().setTargetRate(0.0f);
  state().run.framesDrawn = static_cast<std::uint64_t>(INT_MAX) - 1;

  easel::glut::displayPass();
  EXPECT_EQ(ofGetFramesDrawn(), INT_MAX);
  easel::glut::hoverCallback(12, 34);
  EXPECT_EQ(app.mouseX, 12);

  easel::glut::displayPass();
  easel::glut::displayPass();
  EXPECT_EQ(state().run.framesDrawn, static_cast<std::uint64_t>(INT_MAX) + 2);
  EXPECT_EQ(ofGetFramesDrawn(), INT_MAX);  // saturated: never negative, never falling back
  easel::glut::hoverCallback(56, 78);
  easel::glut::buttonCallback(0, 0, 57, 79);
  EXPECT_EQ(app.mouseX, 57);
  EXPECT_EQ(app.mouseY, 79);
}


// ---- The frame counter past 2^32 --------------------------------------------------

// A counter kept or compared in 32 bits reads 0 again at every multiple of
// 2^32 frames: the first-frame guard would drop input once more and the idle
// tick would take the next frame for the first and skip its pacing.
struct CounterRow {
  const char* name;
  std::uint64_t framesBefore;  // display passes already drawn
};
void PrintTo(const CounterRow& row, std::ostream* out) { *out << row.name; }

class CounterPastTheWrap : public LongRun, public ::testing::WithParamInterface<CounterRow> {};

TEST_P(CounterPastTheWrap, CountSaturatesInputArrivesAndPacingSleeps) {
  const CounterRow row = GetParam();
  easel_test::Journal journal;
  easel_test::RecordingApp app(journal);
  state().window.attachedApp = &app;
  state().run.framesDrawn = row.framesBefore;

  easel::glut::displayPass();
  EXPECT_EQ(state().run.framesDrawn, row.framesBefore + 1);
  EXPECT_EQ(ofGetFramesDrawn(), INT_MAX);  // saturated, as documented: never 0, never negative

  easel::glut::hoverCallback(12, 34);
  easel::glut::buttonCallback(0, 0, 13, 35);
  EXPECT_EQ(app.mouseX, 13);
  EXPECT_EQ(app.mouseY, 35);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"draw", "onMouseMove 12 34 @12,34", "onMouseDown 13 35 0 @13,35"}));

  // Paced at 60 per second (16 ms): a tick on time, then one 5 ms after it,
  // which sleeps the other 11.
  state().run.tickMillis = static_cast<int>(static_cast<std::uint32_t>(ofMillisSinceStart()) - 1000u);
  easel::glut::idleTick();
  frameDrawn();
  const int sleepsBefore = fake::sleepCount();
  work(5);
  easel::glut::idleTick();
  ASSERT_GT(fake::sleepCount(), sleepsBefore) << "the tick took frame " << state().run.framesDrawn
                                              << " for the first and did not pace";
  EXPECT_EQ(fake::lastSleepMillis(), 11);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CounterPastTheWrap,
    ::testing::Values(CounterRow{"justBelow2To32", k2To32 - 1}, CounterRow{"justBelow2To33", 2 * k2To32 - 1},
                      CounterRow{"justBelow5Times2To32", 5 * k2To32 - 1},
                      CounterRow{"justBelow2To63", (std::uint64_t{1} << 63) - 1}),
    [](const ::testing::TestParamInfo<CounterRow>& info) { return std::string(info.param.name); });

}  // namespace
