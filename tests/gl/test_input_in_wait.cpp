// Input that arrives while a paced tick waits, or while a frame is drawn,
// paced or not, reaches the update right after, and the period keeps one
// update and one frame whatever arrives. Real X events from a connection of
// the test's own, under GLUT's own loop order (events and display work, then
// the idle callback), and the clock seam for storms, where the count must be
// exact.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/glut_window_internal.h"
#include "frame/platform.h"
#include "support/gl_window.h"
#include "support/recording_app.h"
#include "x_client.h"

namespace {

namespace fake = easel::platform::testing;

easel::GlutWindowState& state() { return easel::glutWindowState(); }

// Journals each update with the pointer position it sees, each draw with the
// frame count it draws, so that the order of the two can be read back.
class PointerReader : public ofBaseApp {
 public:
  void update() override { log.push_back("update " + std::to_string(mouseX) + "," + std::to_string(mouseY)); }
  void draw() override {
    log.push_back("draw");
    if (duringDraw) {
      const std::function<void()> once = std::move(duringDraw);
      duringDraw = nullptr;
      once();
    }
  }
  std::vector<std::string> log;
  std::function<void()> duringDraw;  // run by the next draw, once
  int updates() const { return count("update"); }
  int draws() const { return count("draw"); }

 private:
  int count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : log) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
};

// The gl tier's window with its callbacks, the first frame drawn, and a paced
// application attached.
class InputInWait : public ::testing::Test {
 protected:
  void SetUp() override {
    easel_test::installCallbacksKeepingStatus();
    ASSERT_TRUE(easel_test::prepareWindowForReading());
    easel::glut::pumpUntilFirstFrame();
    ASSERT_GT(ofGetFramesDrawn(), 0);
    // The loop turns below make the display pass themselves: freeglut skips
    // it for a window it thinks covered, and windows of parallel tests
    // cover each other.
    glutDisplayFunc(noDisplay);
    state().window.attachedApp = &app;
  }
  void TearDown() override {
    state().window.attachedApp = nullptr;
    easel_test::glWindow().setTargetRate(0.0f);
    fake::inputArrivesDuringWaits(0);
    fake::useRealClock();
  }
  static void noDisplay() {}
  // One turn of GLUT's main loop: the queued events and the display work,
  // then the idle tick. The pass is made whenever GLUT could be asked for
  // one: for the frame an update owes, and on every turn while a tick's wait
  // was cut short, as an Expose in the wait would ask for it.
  static void loopTurn() {
    easel::glut::pumpEvents();
    if (state().run.frameOwed || state().run.periodOpen) easel::glut::displayPass();
    easel::glut::idleTick();
  }
  // The display work after an update, as GLUT's next turn does it.
  static void drawOwedFrame() {
    easel::glut::pumpEvents();
    easel::glut::displayPass();
  }
  // Turns until the application has updated `updates` more times (at most `turns`).
  void turnUntilUpdates(int updates, int turns = 100000) {
    const int target = app.updates() + updates;
    for (int i = 0; i < turns && app.updates() < target; ++i) loopTurn();
  }
  PointerReader app;
};

TEST_F(InputInWait, PointerMovedDuringTheWaitReachesTheUpdateRightAfterIt) {
  // A long period, so that the move lands in the wait.
  easel_test::glWindow().setTargetRate(2.0f);
  turnUntilUpdates(1);  // a tick has just updated: its period runs from here
  ASSERT_EQ(app.updates(), 1);
  drawOwedFrame();
  app.log.clear();

  // The move reaches GLUT's connection after GLUT has read its events and
  // before the tick waits, as it would a moment into the wait.
  x_client::moveOver(easel::platform::currentWindow(), 123, 45);
  ASSERT_TRUE(x_client::waitUntilReadable(10.0));
  easel::glut::idleTick();
  turnUntilUpdates(1);

  ASSERT_FALSE(app.log.empty());
  EXPECT_EQ(app.log.front(), "update 123,45") << "the first update after the move must see it: " << ::testing::PrintToString(app.log);
}

// Where a move lands while the frame is drawn.
struct ArrivalRow {
  const char* name;
  float rate;       // frames a second, 0 unpaced
  bool readByXlib;  // Xlib has read it off the connection before the tick looks
};
void PrintTo(const ArrivalRow& row, std::ostream* out) { *out << row.name; }

class InputWhileDrawing : public InputInWait, public ::testing::WithParamInterface<ArrivalRow> {};

TEST_P(InputWhileDrawing, PointerMovedWhileTheFrameIsDrawnReachesTheNextUpdate) {
  const ArrivalRow row = GetParam();
  // Paced, a long period: the tick after the frame waits, and the move must
  // end that wait, not the one a period later.
  easel_test::glWindow().setTargetRate(row.rate);
  turnUntilUpdates(1);
  app.log.clear();
  const unsigned long window = easel::platform::currentWindow();
  app.duringDraw = [window, row] {
    x_client::moveOver(window, 123, 45);
    ASSERT_TRUE(x_client::waitUntilReadable(10.0));
    if (row.readByXlib) {
      ASSERT_TRUE(x_client::readIntoQueue());
    }
  };
  turnUntilUpdates(1);  // the owed frame, drawn while the move arrives, then the next update

  EXPECT_EQ(app.log, (std::vector<std::string>{"draw", "update 123,45"}))
      << "the update after the frame must see the move, and no frame may come without its update";
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, InputWhileDrawing,
    ::testing::Values(ArrivalRow{"unpacedOnTheConnection", 0.0f, false}, ArrivalRow{"unpacedReadByXlib", 0.0f, true},
                      ArrivalRow{"pacedOnTheConnection", 2.0f, false}, ArrivalRow{"pacedReadByXlib", 2.0f, true}),
    [](const ::testing::TestParamInfo<ArrivalRow>& info) { return std::string(info.param.name); });

TEST_F(InputInWait, AStormOfInputDuringTheWaitsKeepsOneUpdateAndOneDrawPerPeriod) {
  fake::useFakeClock(5000);
  ofRestartClock();
  easel_test::glWindow().setTargetRate(60.0f);  // 16 ms
  state().run.tickMillis = ofMillisSinceStart();
  state().run.frameOwed = false;
  // Input every millisecond of every wait, each dispatched as GLUT would.
  fake::inputArrivesDuringWaits(1);
  const int framesBefore = ofGetFramesDrawn();
  int x = 0;
  // Each turn: the tick, what arrived in its wait dispatched, the display work.
  for (int turn = 0; turn < 200 && app.updates() < 5; ++turn) {
    easel::glut::idleTick();
    easel::glut::hoverCallback(++x, 7);
    easel::glut::displayPass();
  }

  ASSERT_EQ(app.updates(), 5);
  EXPECT_EQ(ofGetFramesDrawn() - framesBefore, 5) << "one frame per update";
  EXPECT_EQ(app.draws(), 5);
  // Five whole periods, not shortened by the cuts: each update is 16 ms after the one before.
  EXPECT_EQ(ofMillisSinceStart(), 5 * 16);
  // Each update saw the last move before it; each draw came after its update.
  for (std::size_t i = 0; i + 1 < app.log.size(); i += 2) {
    EXPECT_EQ(app.log[i].compare(0, 7, "update "), 0) << app.log[i];
    EXPECT_EQ(app.log[i + 1], "draw");
  }
  EXPECT_EQ(app.log.back(), "draw");
  EXPECT_EQ(app.log[app.log.size() - 2], "update " + std::to_string(x - 1) + ",7");
}

TEST_F(InputInWait, ExposuresAndMovesDuringTheWaitsGiveNoFrameWithoutItsUpdate) {
  // A period long enough that every tick meets the storm during its wait.
  easel_test::glWindow().setTargetRate(20.0f);  // 50 ms
  turnUntilUpdates(1);
  drawOwedFrame();
  app.log.clear();
  const int framesBefore = ofGetFramesDrawn();
  std::atomic<bool> stop{false};
  const unsigned long window = easel::platform::currentWindow();
  std::thread storm([&stop, window] { x_client::exposeAndMoveUntil(window, stop); });
  turnUntilUpdates(6);
  stop = true;
  storm.join();
  loopTurn();  // the last update's frame

  ASSERT_GE(app.updates(), 6);
  // Every frame drawn follows an update of its own: the journal alternates.
  std::string previous = "draw";
  for (const std::string& line : app.log) {
    const bool isDraw = line == "draw";
    EXPECT_NE(isDraw, previous == "draw") << "two " << (isDraw ? "draws" : "updates") << " in a row";
    previous = isDraw ? "draw" : "update";
  }
  EXPECT_EQ(ofGetFramesDrawn() - framesBefore, app.draws());
}

}  // namespace
