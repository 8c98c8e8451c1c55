// The window's state record outside the display pass: target rates, the
// screen-mode requests, what constructing a window resets, and the idle tick's
// pacing against a stepped clock.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "frame/glut_window_internal.h"
#include "frame/platform.h"
#include "support/gl_window.h"
#include "support/recording_app.h"

namespace {

namespace fake = easel::platform::testing;

// The tests share one process-wide state record, reached through this reference: each test writes
// the fields it depends on, makes a call on the window or runs an idle tick, then reads the record
// back. Rate and mode requests change only what is recorded here, so their effect can be checked
// without a display pass. The pacing tests add a fake clock, which must be installed before the
// sketch's clock is restarted. A test that attaches a local application has to detach it before
// returning, because the record outlives the test.
easel::GlutWindowState& state() { return easel::glutWindowState(); }
// What a display pass leaves for the next tick: the frame of the last update drawn.
void frameDrawn() { state().run.frameOwed = false; }

// ---- Target rate -------------------------------------------------------------

struct RateRow {
  const char* name;
  float rate;
  int period;  // expected periodMillis; the estimate always becomes the rate
};
// gtest finds this by argument-dependent lookup when it prints a parameter; without it a row would
// appear as raw bytes, pointer value included.
void PrintTo(const RateRow& row, std::ostream* out) { *out << row.name; }

class TargetRate : public ::testing::TestWithParam<RateRow> {};

TEST_P(TargetRate, SetsPacingPeriodAndEstimate) {
  const RateRow row = GetParam();
  // Leftovers a rate must overwrite.
  state().run.pacingOn = false;
  // No row expects 777, so a rate that failed to write the period could not pass by luck.
  state().run.periodMillis = 777;
  state().run.fpsEstimate = 12.5f;

  easel_test::glWindow().setTargetRate(row.rate);

  EXPECT_TRUE(state().run.pacingOn);
  EXPECT_EQ(state().run.periodMillis, row.period);
  // NaN compares unequal to itself, so EXPECT_EQ would fail even when the estimate was stored
  // correctly.
  if (std::isnan(row.rate)) {
    EXPECT_TRUE(std::isnan(easel_test::glWindow().getFpsEstimate()));
  } else {
    EXPECT_EQ(easel_test::glWindow().getFpsEstimate(), row.rate);
  }
}

// The period is 1000 / rate cut toward zero: 60 gives 16.67 and so 16, -60 gives -16, 2000 gives
// 0.5 and so 0. Quotients too big for an int stop at its limits, as 1e-9 does at INT_MAX, and NaN
// yields 0. All of these rates, even the odd ones, turn pacing on; only zero, tested below, turns
// it off.
INSTANTIATE_TEST_SUITE_P(
    Rates, TargetRate,
    ::testing::Values(RateRow{"r60", 60.0f, 16}, RateRow{"r30", 30.0f, 33},
                      RateRow{"r24", 24.0f, 41}, RateRow{"r125", 125.0f, 8},
                      RateRow{"r1000", 1000.0f, 1}, RateRow{"r7", 7.0f, 142},
                      RateRow{"r2000", 2000.0f, 0}, RateRow{"negative60", -60.0f, -16},
                      RateRow{"nan", std::numeric_limits<float>::quiet_NaN(), 0},
                      RateRow{"tiny", 1e-9f, INT_MAX}, RateRow{"tinyNegative", -1e-9f, INT_MIN},
                      RateRow{"infinite", std::numeric_limits<float>::infinity(), 0}),
    [](const ::testing::TestParamInfo<RateRow>& info) { return std::string(info.param.name); });

// Zero is the one rate that must not reach the division. The period stays at the 16 set by the
// first call, and the estimate keeps its measured 47.25 instead of becoming 0.
TEST(TargetRateZero, TurnsPacingOffAndKeepsPeriodAndEstimate) {
  easel_test::glWindow().setTargetRate(60.0f);
  state().run.fpsEstimate = 47.25f;  // as if passes had moved the estimate since

  easel_test::glWindow().setTargetRate(0.0f);

  EXPECT_FALSE(state().run.pacingOn);
  EXPECT_EQ(state().run.periodMillis, 16);
  EXPECT_EQ(state().run.fpsEstimate, 47.25f);
}

// The free functions take the same path as the window's own method: 30 gives 1000 / 30 = 33, and 0
// switches pacing off.
TEST(TargetRateForwarding, IntegerRateReachesTheWindow) {
  ofSetTargetRate(30);
  EXPECT_TRUE(state().run.pacingOn);
  EXPECT_EQ(state().run.periodMillis, 33);
  EXPECT_EQ(ofGetFpsEstimate(), 30.0f);
  ofSetTargetRate(0);
  EXPECT_FALSE(state().run.pacingOn);
}

// ---- Screen-mode requests ------------------------------------------------------

enum class Request { FullOn, FullOff, Flip };

// The start is a plain int so that a row can begin from a value outside the named modes, such as
// 7.
struct ModeRow {
  const char* name;
  int start;
  Request request;
  int mode;      // screenMode afterwards
  bool pending;  // modeChangePending afterwards (it starts cleared)
};
void PrintTo(const ModeRow& row, std::ostream* out) { *out << row.name; }

class ScreenModeRequest : public ::testing::TestWithParam<ModeRow> {};

TEST_P(ScreenModeRequest, MovesTheMachine) {
  const ModeRow row = GetParam();
  // Written straight into the record, since no request could bring the window to some of these
  // starts.
  state().run.screenMode = row.start;
  state().run.modeChangePending = false;
  ofAppGlutWindow& window = easel_test::glWindow();

  switch (row.request) {
    case Request::FullOn: window.chooseFullScreen(true); break;
    case Request::FullOff: window.chooseFullScreen(false); break;
    case Request::Flip: window.flipFullScreen(); break;
  }

  EXPECT_EQ(window.getScreenMode(), row.mode);
  EXPECT_EQ(state().run.modeChangePending, row.pending);
}

// A request marks a change pending only if it moves the mode: full on from full leaves the flag
// cleared. Game mode ignores all three requests. An unnamed mode such as 7 counts as neither
// windowed nor full, so both full on and full off move it, and a flip leads to windowed.
INSTANTIATE_TEST_SUITE_P(
    Machine, ScreenModeRequest,
    ::testing::Values(ModeRow{"windowFullOn", OF_SCREEN_WINDOW, Request::FullOn, OF_SCREEN_FULL, true},
                      ModeRow{"windowFlip", OF_SCREEN_WINDOW, Request::Flip, OF_SCREEN_FULL, true},
                      ModeRow{"windowFullOff", OF_SCREEN_WINDOW, Request::FullOff, OF_SCREEN_WINDOW, false},
                      ModeRow{"fullFullOff", OF_SCREEN_FULL, Request::FullOff, OF_SCREEN_WINDOW, true},
                      ModeRow{"fullFlip", OF_SCREEN_FULL, Request::Flip, OF_SCREEN_WINDOW, true},
                      ModeRow{"fullFullOn", OF_SCREEN_FULL, Request::FullOn, OF_SCREEN_FULL, false},
                      ModeRow{"gameFullOn", OF_SCREEN_GAME, Request::FullOn, OF_SCREEN_GAME, false},
                      ModeRow{"gameFullOff", OF_SCREEN_GAME, Request::FullOff, OF_SCREEN_GAME, false},
                      ModeRow{"gameFlip", OF_SCREEN_GAME, Request::Flip, OF_SCREEN_GAME, false},
                      ModeRow{"otherFlip", 7, Request::Flip, OF_SCREEN_WINDOW, true},
                      ModeRow{"otherFullOff", 7, Request::FullOff, OF_SCREEN_WINDOW, true},
                      ModeRow{"otherFullOn", 7, Request::FullOn, OF_SCREEN_FULL, true}),
    [](const ::testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.name); });

// The table starts with the flag cleared, so it cannot tell an ignored request from one that
// clears the flag. Starting with it set shows that game mode leaves it untouched.
TEST(ScreenModeRequestGame, LeavesAPendingChangePending) {
  state().run.screenMode = OF_SCREEN_GAME;
  state().run.modeChangePending = true;
  ofFlipFullScreen();
  ofChooseFullScreen(false);
  EXPECT_EQ(ofGetScreenMode(), OF_SCREEN_GAME);
  EXPECT_TRUE(state().run.modeChangePending);
}

// ---- Construction ----------------------------------------------------------------

TEST(WindowConstruction, ResetsSharedStateButNotTheRealWindowsSize) {
  easel_test::Journal journal;
  easel_test::RecordingApp app(journal);
  easel::GlutWindowState& s = state();
  // The saved full-screen geometry is kept only because a window is open, so the later
  // expectations rest on this.
  ASSERT_TRUE(s.window.windowOpen);
  // Each field gets a value different from the one expected after construction, so a reset that
  // was skipped shows up as a failure.
  s.run.framesDrawn = 41;
  s.run.passesSinceReshape = 9;
  s.run.fpsEstimate = 33.0f;
  s.run.lastInterval = 0.25;
  s.run.prevPassMillis = 12500u;
  s.run.passTimed = true;
  s.run.pacingOn = true;
  s.run.periodMillis = 33;
  s.run.tickMillis = 9000;
  s.run.screenMode = OF_SCREEN_FULL;
  s.run.modeChangePending = false;
  s.fullScreen.savedX = 120;
  s.fullScreen.savedY = 80;
  s.fullScreen.fullScreenEntered = true;
  s.fullScreen.windowedWidth = 320;
  s.fullScreen.windowedHeight = 240;
  s.window.clientWidth = 640;
  s.window.clientHeight = 480;
  s.run.autoProjection = false;
  s.run.lastButton = 2;
  s.window.attachedApp = &app;

  // Built only for what its constructor does to the shared record; the window already open stays
  // the real one.
  const ofAppGlutWindow second;

  EXPECT_EQ(s.run.framesDrawn, 0);
  EXPECT_EQ(s.run.passesSinceReshape, 0);
  EXPECT_EQ(s.run.fpsEstimate, 60.0f);
  EXPECT_EQ(s.run.lastInterval, 0.0);
  EXPECT_EQ(s.run.prevPassMillis, 0u);
  EXPECT_FALSE(s.run.passTimed);
  EXPECT_FALSE(s.run.pacingOn);
  EXPECT_EQ(s.run.periodMillis, 0);
  EXPECT_EQ(s.run.tickMillis, 0);
  EXPECT_EQ(s.run.screenMode, OF_SCREEN_WINDOW);
  EXPECT_TRUE(s.run.modeChangePending);
  EXPECT_TRUE(s.run.autoProjection);
  EXPECT_EQ(s.run.lastButton, 0);
  EXPECT_TRUE(second.getDisplayModeText().empty());
  // What describes the one real window survives: its size, the application,
  // and, since a window is open, the size and place leaving full screen
  // restores (the next pass does just that).
  EXPECT_EQ(s.window.clientWidth, 640);
  EXPECT_EQ(s.window.clientHeight, 480);
  EXPECT_EQ(s.window.attachedApp, &app);
  EXPECT_EQ(s.fullScreen.windowedWidth, 320);
  EXPECT_EQ(s.fullScreen.windowedHeight, 240);
  EXPECT_EQ(s.fullScreen.savedX, 120);
  EXPECT_EQ(s.fullScreen.savedY, 80);
  EXPECT_TRUE(s.fullScreen.fullScreenEntered);
  // The application is local to this test, and the record would otherwise keep a dangling pointer
  // to it.
  s.window.attachedApp = nullptr;
}

// ---- Idle tick pacing ----------------------------------------------------------

// A stepped clock: sleeps advance it and are recorded instead of blocking.
class IdlePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Restarting the clock after the fake one is in place makes 100000 its origin, so time since
    // start reads 0. That is why the tests below set the clock to 100000 plus the reading they
    // want.
    fake::useFakeClock(100000);
    ofRestartClock();
  }
  void TearDown() override {
    // The real clock has to return first, or the restart would take its origin from the fake one
    // and later tests would read nonsense.
    fake::useRealClock();
    ofRestartClock();
  }
};

// Until a pass has completed there is nothing to pace against, so the tick only records its
// reading of 5. After the pass the clock still reads 5, no time has elapsed, and the next tick
// sleeps the full 16 ms.
TEST_F(IdlePacing, NoSleepBeforeTheFirstPassCompletes) {
  easel_test::glWindow().setTargetRate(60.0f);
  state().run.tickMillis = 0;
  fake::advanceFakeMillis(5);  // a paced tick would wait 11 ms here

  easel::glut::idleTick();
  EXPECT_EQ(fake::sleepCount(), 0);
  EXPECT_EQ(state().run.tickMillis, 5);

  easel::glut::displayPass();
  easel::glut::idleTick();
  EXPECT_EQ(fake::sleepCount(), 1);
  EXPECT_EQ(fake::lastSleepMillis(), 16);
}

// No sleep is written as -1 because 0 is a real outcome: a tick exactly on time still makes a
// sleep call, of 0 ms.
struct TickRow {
  const char* name;
  int elapsed;  // ms since the previous tick's reading
  int sleep;    // expected sleep, or -1 for none
};
void PrintTo(const TickRow& row, std::ostream* out) { *out << row.name; }

// The parameter comes in through WithParamInterface because IdlePacing already derives from Test;
// TestWithParam would bring in a second Test base.
class IdlePacingTable : public IdlePacing, public ::testing::WithParamInterface<TickRow> {};

TEST_P(IdlePacingTable, SleepsTheRestOfThePeriodAndReadsTheClockAfter) {
  const TickRow row = GetParam();
  easel_test::glWindow().setTargetRate(60.0f);
  // Counts as a completed pass, without which the tick would not sleep at all.
  state().run.framesDrawn = 1;
  // Puts the clock at 2000 ms since start, level with the previous tick's reading, so that
  // advancing it makes the elapsed time exactly the row's.
  fake::setFakeMillis(100000 + 2000);
  state().run.tickMillis = 2000;
  fake::advanceFakeMillis(static_cast<unsigned>(row.elapsed));

  easel::glut::idleTick();

  if (row.sleep < 0) {
    EXPECT_EQ(fake::sleepCount(), 0);
    EXPECT_EQ(state().run.tickMillis, 2000 + row.elapsed);
  } else {
    EXPECT_EQ(fake::sleepCount(), 1);
    EXPECT_EQ(fake::lastSleepMillis(), row.sleep);
    // Read after the sleep: the next period starts when this update starts.
    EXPECT_EQ(state().run.tickMillis, 2000 + row.elapsed + row.sleep);
  }
}

// With a period of 16, a tick 5 ms in sleeps 11 and reads 2016 afterwards, while one 17 ms in
// skips the sleep and reads 2017.
INSTANTIATE_TEST_SUITE_P(Ticks, IdlePacingTable,
                         ::testing::Values(TickRow{"immediate", 0, 16}, TickRow{"fiveIn", 5, 11},
                                           TickRow{"onTime", 16, 0}, TickRow{"oneLate", 17, -1},
                                           TickRow{"veryLate", 250, -1}),
                         [](const ::testing::TestParamInfo<TickRow>& info) { return std::string(info.param.name); });

// The late tick at 40 becomes the new starting point. At 44 only 4 ms of the period are used, so
// the next tick sleeps 12 and reads 56. A schedule still counting from 0 would have been due at 32
// and would not sleep.
TEST_F(IdlePacing, LatenessIsNotCarriedOver) {
  easel_test::glWindow().setTargetRate(60.0f);
  state().run.framesDrawn = 1;
  state().run.tickMillis = 0;
  fake::setFakeMillis(100000 + 40);  // 24 ms late
  easel::glut::idleTick();
  EXPECT_EQ(fake::sleepCount(), 0);

  fake::advanceFakeMillis(4);
  // Plays the part of the display pass that comes between two ticks in the running program.
  frameDrawn();
  easel::glut::idleTick();
  EXPECT_EQ(fake::lastSleepMillis(), 12);
  EXPECT_EQ(state().run.tickMillis, 56);
}

// The period is -16, so even a tick with 0 ms elapsed is already past due.
TEST_F(IdlePacing, NegativePeriodNeverSleeps) {
  easel_test::glWindow().setTargetRate(-60.0f);
  state().run.framesDrawn = 1;
  state().run.tickMillis = 0;
  for (int elapsed : {0, 1, 16}) {
    SCOPED_TRACE(elapsed);
    fake::setFakeMillis(100000 + static_cast<unsigned>(elapsed));
    // The tick before moved this reading on; putting it back to 0 keeps the elapsed time equal to
    // the loop's value.
    state().run.tickMillis = 0;
    frameDrawn();
    easel::glut::idleTick();
    EXPECT_EQ(fake::sleepCount(), 0);
  }
}

// Switching pacing off leaves the period at 16, and no time has elapsed, so a tick that looked at
// the period alone would sleep 16 ms here.
TEST_F(IdlePacing, PacingOffNeverSleeps) {
  easel_test::glWindow().setTargetRate(60.0f);
  easel_test::glWindow().setTargetRate(0.0f);
  state().run.framesDrawn = 1;
  state().run.tickMillis = 0;
  easel::glut::idleTick();
  EXPECT_EQ(fake::sleepCount(), 0);
}

// Journals the clock reading its update sees.
class ClockReadingApp : public easel_test::RecordingApp {
 public:
  using RecordingApp::RecordingApp;
  void update() override {
    RecordingApp::update();
    updateMillis = ofMillisSinceStart();
  }
  // Starts at a value the clock does not give, so an update that never ran cannot look like a
  // reading of 0.
  int updateMillis = -1;
};

TEST_F(IdlePacing, UpdatesTheAppThenNotifiesAfterTheSleep) {
  easel_test::Journal journal;
  ClockReadingApp app(journal);
  easel_test::EventRecorder recorder(journal);
  state().window.attachedApp = &app;
  easel_test::glWindow().setTargetRate(60.0f);
  state().run.framesDrawn = 1;
  state().run.tickMillis = 0;

  easel::glut::idleTick();
  // The clock moves only by sleeping here, so 16 proves that the sleep came before the update; the
  // other order would read 0.
  EXPECT_EQ(app.updateMillis, 16);
  // Detaching sets up the second tick, which has no application to update, and also keeps the
  // record from pointing at a local.
  state().window.attachedApp = nullptr;
  frameDrawn();
  easel::glut::idleTick();

  // Without an application the tick still notifies.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"update", "updateEvent", "updateEvent"}));
  // The second tick starts at the first one's reading of 16, so it sleeps a whole period too,
  // application or not.
  EXPECT_EQ(fake::sleepCount(), 2);
}

}  // namespace
