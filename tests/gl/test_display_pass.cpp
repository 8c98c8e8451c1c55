// The display pass in the real window: timing and the frame-rate estimate,
// the viewport, screen-mode changes, clearing and presenting, and the order
// of drawing and drawEvent.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <array>
#include <cstdint>
#include <chrono>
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

// Returns a reference, so a test that writes a field here changes the very state the display pass
// reads.
easel::GlutWindowState& state() { return easel::glutWindowState(); }

class DisplayPass : public ::testing::Test {
 protected:
  // Undoes what a test may leave in the shared window state. The real clock comes back before the
  // restart, so that later timing starts from a real reading. The application pointer is cleared
  // because the tests attach objects that die with the test.
  void TearDown() override {
    ofSetAutoClear(true);
    fake::useRealClock();
    ofRestartClock();
    state().window.attachedApp = nullptr;
  }
};

using easel_test::installCallbacksKeepingStatus;
using easel_test::pumpUntil;

// ---- Timing and the estimate ----------------------------------------------------

class PassTiming : public DisplayPass {
 protected:
  // The fake clock must be in place before the restart, which then takes 70000 as its starting
  // point. The millisecond readings expected below all build on that number.
  void SetUp() override {
    fake::useFakeClock(70000);
    ofRestartClock();
  }
};

// With no earlier pass, the interval runs from the restart: 70250 - 70000 = 250 ms. prevPassMillis
// keeps the raw clock reading, not the time since the restart.
TEST_F(PassTiming, FirstPassMeasuresFromTheClockRestart) {
  fake::advanceFakeMillis(250);
  easel::glut::displayPass();
  EXPECT_EQ(ofGetLastInterval(), 0.25);
  EXPECT_EQ(state().run.prevPassMillis, 70250u);
  EXPECT_FLOAT_EQ(ofGetFpsEstimate(), 54.4f);  // 0.9 x 60 + 0.1 x 4
  EXPECT_EQ(ofGetFramesDrawn(), 1);
}

// A 20 ms pass is a rate of 50, so the estimate becomes 0.9 x 60 + 0.1 x 50 = 59. The interval is
// only compared within a tolerance.
TEST_F(PassTiming, FromSixtyATwentyMillisecondPassGivesExactlyFiftyNine) {
  state().run.fpsEstimate = 60.0f;
  fake::advanceFakeMillis(20);
  easel::glut::displayPass();
  EXPECT_EQ(ofGetFpsEstimate(), 59.0f);
  EXPECT_NEAR(ofGetLastInterval(), 0.02, 1e-9);
}

// The passes fall at 70500 and 70510, so the second interval is 10 ms and not the 510 ms since the
// restart.
TEST_F(PassTiming, LaterPassesMeasureFromThePreviousPass) {
  fake::advanceFakeMillis(500);
  easel::glut::displayPass();
  fake::advanceFakeMillis(10);
  easel::glut::displayPass();
  EXPECT_EQ(ofGetLastInterval(), 0.01);
  EXPECT_EQ(state().run.prevPassMillis, 70510u);
  EXPECT_EQ(ofGetFramesDrawn(), 2);
}

// The passes fall at 70500 and 70516 with a restart at 70505 between them. The interval stays 16
// ms, the full distance between the passes, and not the 11 ms since the restart.
TEST_F(PassTiming, AClockRestartBetweenPassesDoesNotMakeTheIntervalNegative) {
  fake::advanceFakeMillis(500);
  easel::glut::displayPass();
  fake::advanceFakeMillis(5);
  ofRestartClock();
  fake::advanceFakeMillis(11);
  easel::glut::displayPass();
  EXPECT_EQ(ofGetLastInterval(), 0.016);
}

struct IntervalRow {
  const char* name;
  std::uint32_t beforeMillis;  // how long before this pass the previous one ended
  bool updates;                // the estimate moves
};
// GoogleTest finds this overload through the type's namespace and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const IntervalRow& row, std::ostream* out) { *out << row.name; }

class ShortIntervals : public PassTiming, public ::testing::WithParamInterface<IntervalRow> {};

// Instead of running an earlier pass, the test plants its end time in the state, which gives exact
// control over the interval, down to zero.
TEST_P(ShortIntervals, LeaveTheEstimateButAlwaysRecordTheInterval) {
  const IntervalRow row = GetParam();
  fake::advanceFakeMillis(1000);
  state().run.fpsEstimate = 60.0f;
  // Must equal the fake clock: 70000 from SetUp plus the 1000 ms just advanced.
  const std::uint32_t now = 71000;
  state().run.prevPassMillis = now - row.beforeMillis;
  // Makes the planted prevPassMillis count as the end of a real pass. Otherwise this would be a
  // first pass, measured from the clock restart.
  state().run.passTimed = true;

  easel::glut::displayPass();

  const double interval = static_cast<double>(row.beforeMillis) / 1000.0;
  EXPECT_EQ(ofGetLastInterval(), interval);
  EXPECT_EQ(state().run.prevPassMillis, now);
  // From 60, a 1 ms interval gives 54 + 0.1 x 1000 = 154, and a whole second gives 54 + 0.1 x 1 =
  // 54.1. The zero row takes the other branch, so the division by the interval is never made with
  // zero.
  if (row.updates) {
    EXPECT_FLOAT_EQ(ofGetFpsEstimate(), 0.9f * 60.0f + 0.1f * static_cast<float>(1.0 / interval));
  } else {
    EXPECT_EQ(ofGetFpsEstimate(), 60.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, ShortIntervals,
    // The clock counts whole milliseconds: 0 is within the 10-microsecond
    // limit, 1 ms is the shortest interval beyond it.
    ::testing::Values(IntervalRow{"zero", 0, false}, IntervalRow{"oneMillisecond", 1, true},
                      IntervalRow{"aSecond", 1000, true}),
    [](const ::testing::TestParamInfo<IntervalRow>& info) { return std::string(info.param.name); });

// ---- Viewport --------------------------------------------------------------------

struct ViewportRow {
  const char* name;
  int width, height;  // as the window reports them
  // The GL viewport expected after the pass; its origin must be 0, 0 in each row.
  int viewWidth, viewHeight;
};
void PrintTo(const ViewportRow& row, std::ostream* out) { *out << row.name; }

class Viewport : public DisplayPass, public ::testing::WithParamInterface<ViewportRow> {
 protected:
  // The rows overwrite the recorded client size without resizing the real window, so the true size
  // has to be put back before other tests use it.
  void TearDown() override {
    state().window.clientWidth = easel_test::kWindowSize;
    state().window.clientHeight = easel_test::kWindowSize;
    DisplayPass::TearDown();
  }
};

// Zero and negative heights both become 1, while a width of 0 is passed on as it is, which
// glViewport accepts.
TEST_P(Viewport, HeightIsRaisedToOneWidthIsNot) {
  const ViewportRow row = GetParam();
  state().window.clientWidth = row.width;
  state().window.clientHeight = row.height;
  // A viewport that matches no row, so a pass that failed to set its own would be noticed.
  glViewport(7, 7, 7, 7);

  easel::glut::displayPass();

  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], row.viewWidth);
  EXPECT_EQ(viewport[3], row.viewHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Viewport,
                         ::testing::Values(ViewportRow{"full", 500, 500, 500, 500},
                                           ViewportRow{"zeroHeight", 300, 0, 300, 1},
                                           ViewportRow{"negativeHeight", 320, -4, 320, 1},
                                           ViewportRow{"zeroWidth", 0, 200, 0, 200},
                                           ViewportRow{"empty", 0, 0, 0, 1}),
                         [](const ::testing::TestParamInfo<ViewportRow>& info) { return std::string(info.param.name); });

// ---- Screen modes carried out -----------------------------------------------------

// Draws a red square at the lower right of a 320 by 240 window over blue,
// and reads the pixels back before the pass presents them.
class SquareNearTheCorner : public ofBaseApp {
 public:
  // Sets mixing, fill and anchor itself, so the pixels don't depend on what earlier drawing left
  // behind.
  void draw() override {
    ofDisableAlphaMix();
    ofSetFilled();
    ofSetRectAnchor(OF_ANCHOR_CORNER);
    ofSetDrawColor(0, 0, 255);
    ofDrawRect(0.0f, 0.0f, 320.0f, 240.0f);
    ofSetDrawColor(255, 0, 0);
    ofDrawRect(290.0f, 200.0f, 20.0f, 20.0f);
    // The square spans x 290 to 310 and y 200 to 220. This reads its centre, and the next line
    // reads a point 10 pixels left of its edge, where the blue must still show.
    seenInside = easel_test::backPixel(300, 210);
    seenOutside = easel_test::backPixel(280, 210);
  }
  std::array<int, 4> seenInside{};
  std::array<int, 4> seenOutside{};
};

TEST_F(DisplayPass, FullScreenAndBackRestoresWindowedSizeAndPosition) {
  ofAppGlutWindow& window = easel_test::glWindow();
  installCallbacksKeepingStatus();
  window.resizeTo(320, 240);
  window.placeAt(100, 80);
  // Size and position requests take effect only as window events are handled. The windowed
  // position must have settled before full screen is chosen, since it is the one that gets saved.
  ASSERT_TRUE(pumpUntil([] {
    return state().window.clientWidth == 320 && state().window.clientHeight == 240 && glutGet(GLUT_WINDOW_X) == 100 &&
           glutGet(GLUT_WINDOW_Y) == 80;
  }));

  // This only asks for the change; a display pass run while pumping carries it out and clears
  // modeChangePending.
  window.chooseFullScreen(true);
  const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
  const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
  ASSERT_TRUE(pumpUntil([&] {
    return glutGet(GLUT_FULL_SCREEN) == 1 && state().window.clientWidth == screenWidth &&
           state().window.clientHeight == screenHeight;
  })) << "full=" << glutGet(GLUT_FULL_SCREEN) << " size " << state().window.clientWidth << "x"
      << state().window.clientHeight << " (GLUT " << glutGet(GLUT_WINDOW_WIDTH) << "x" << glutGet(GLUT_WINDOW_HEIGHT)
      << ") at " << glutGet(GLUT_WINDOW_X) << "," << glutGet(GLUT_WINDOW_Y) << " sizeInDoubt="
      << state().window.sizeInDoubt << " pending=" << state().run.modeChangePending;
  EXPECT_EQ(ofWindowWidth(), screenWidth);
  EXPECT_EQ(ofWindowHeight(), screenHeight);
  // No window manager runs here: the kit puts the window over the screen
  // from its corner (freeglut alone would mirror it to (-100, -80)).
  EXPECT_EQ(glutGet(GLUT_WINDOW_X), 0);
  EXPECT_EQ(glutGet(GLUT_WINDOW_Y), 0);
  // The windowed position from before the switch, kept so that leaving full screen can return to
  // it.
  EXPECT_EQ(state().fullScreen.savedX, 100);
  EXPECT_EQ(state().fullScreen.savedY, 80);
  EXPECT_FALSE(state().run.modeChangePending);

  window.chooseFullScreen(false);
  ASSERT_TRUE(pumpUntil([] {
    return glutGet(GLUT_FULL_SCREEN) == 0 && state().window.clientWidth == 320 && state().window.clientHeight == 240 &&
           glutGet(GLUT_WINDOW_X) == 100 && glutGet(GLUT_WINDOW_Y) == 80;
  })) << "size " << state().window.clientWidth << "x" << state().window.clientHeight << " at "
      << glutGet(GLUT_WINDOW_X) << "," << glutGet(GLUT_WINDOW_Y);
  EXPECT_FALSE(state().run.modeChangePending);

  // What is drawn afterwards lands where the pixel projection of the windowed
  // size puts it, not where the full-screen size would.
  SquareNearTheCorner app;
  // The application is a local object, so it is attached for this single pass and detached
  // straight after it.
  state().window.attachedApp = &app;
  easel::glut::displayPass();
  state().window.attachedApp = nullptr;
  EXPECT_EQ(app.seenInside, (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(app.seenOutside, (std::array<int, 4>{0, 0, 255, 255}));
}

// Registered as GLUT's display callback so that pumping events cannot run a display pass and use
// up the pending mode change.
void drawNothing() {}

TEST_F(DisplayPass, FirstWindowedPassRestoresCreatedSizeWithoutMoving) {
  installCallbacksKeepingStatus();
  glutDisplayFunc(drawNothing);  // only the direct call below counts as a pass
  glutReshapeWindow(320, 240);
  ASSERT_TRUE(pumpUntil([] { return state().window.clientWidth == 320 && state().window.clientHeight == 240; }));
  const int x = glutGet(GLUT_WINDOW_X);
  const int y = glutGet(GLUT_WINDOW_Y);
  state().fullScreen.savedX = 300;  // a move would be visible
  state().fullScreen.savedY = 200;
  // Preconditions: no pass has run yet and the mode change still waits. If pumping had drawn a
  // frame, the test would prove nothing.
  ASSERT_EQ(state().run.framesDrawn, 0);
  ASSERT_TRUE(state().run.modeChangePending);

  easel::glut::displayPass();
  EXPECT_FALSE(state().run.modeChangePending);

  // The pass only requests the created size of 500 by 500; it reaches the state once the events
  // are pumped.
  ASSERT_TRUE(pumpUntil([] { return state().window.clientWidth == 500 && state().window.clientHeight == 500; }));
  // GLUT carries out a move and a reshape requested together in one go.
  EXPECT_EQ(glutGet(GLUT_WINDOW_X), x);
  EXPECT_EQ(glutGet(GLUT_WINDOW_Y), y);
}

// In game mode the pass neither carries out the change nor saves a position, so savedX stays at
// -1, yet the frame is still drawn and counted.
TEST_F(DisplayPass, GameModeLeavesTheChangePending) {
  state().run.screenMode = OF_SCREEN_GAME;
  state().run.modeChangePending = true;
  easel::glut::displayPass();
  EXPECT_TRUE(state().run.modeChangePending);
  EXPECT_EQ(state().fullScreen.savedX, -1);
  EXPECT_EQ(ofGetFramesDrawn(), 1);
}

// ---- Clearing and presenting, read from the X server ------------------------------

constexpr std::array<int, 3> kBackground{10, 20, 30};
// More squares than a test here paints (at most ten), so the later places are also checked to be
// background.
constexpr int kSquares = 12;
constexpr int kSquareTop = 40;

// Gives each pass its own colour within 0 to 255: pass 0 is 30, 230, 60 and pass 11 is 228, 65,
// 214. From pass 13 on red would exceed 255, so raising kSquares that far needs new factors.
std::array<int, 3> colourOfPass(int pass) { return {30 + 18 * pass, 230 - 15 * pass, 60 + 14 * pass}; }
// Squares 10 wide at steps of 30 leave gaps of 20 pixels. The last of the twelve starts at 350 and
// ends at 360, inside the 500-pixel window.
int squareLeft(int pass) { return 20 + 30 * pass; }

// Paints one 10x10 square per pass, each pass in its own place and colour.
class SquarePainter : public ofBaseApp {
 public:
  void draw() override {
    const std::array<int, 3> c = colourOfPass(passes);
    ofSetDrawColor(c[0], c[1], c[2]);
    ofDrawRect(static_cast<float>(squareLeft(passes)), static_cast<float>(kSquareTop), 10.0f, 10.0f);
    ++passes;
  }
  // Index of the next square. It also advances when a test runs displayPass directly, so after
  // four such passes the next square is number 4.
  int passes = 0;
};

class Presenting : public DisplayPass {
 protected:
  void SetUp() override {
    ASSERT_TRUE(easel_test::prepareWindowForReading());
    ofDisableAlphaMix();
    ofSetFilled();
    ofSetRectAnchor(OF_ANCHOR_CORNER);
    ofSetBackground(kBackground[0], kBackground[1], kBackground[2]);
    // A back buffer no pass should ever show.
    glDrawBuffer(GL_BACK);
    // Magenta matches neither the background nor a square, so showing this stale buffer would fail
    // the colour checks.
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    state().window.attachedApp = &painter;
  }

  // Runs one pass, then checks which squares the server shows.
  void passShowing(const std::vector<int>& shown, bool finishGl) {
    // Read before the pass, because draw raises the counter.
    const int pass = painter.passes;
    SCOPED_TRACE(testing::Message() << "pass " << pass << (finishGl ? "" : " unfinished"));
    easel::glut::displayPass();
    // Reads a strip from row 35, 20 rows high, that holds all the squares with a margin around
    // them. Callers give finishGl as false where the pass itself must have brought its drawing to
    // the screen.
    const easel_test::ShownImage image =
        easel_test::readShownWindow(1, kSquareTop - 5, squareLeft(kSquares), 20, finishGl);
    // A fatal failure leaves only this helper; the calling test goes on with its next pass.
    ASSERT_FALSE(image.empty());
    for (int j = 0; j < kSquares; ++j) {
      bool expected = false;
      for (int s : shown) expected = expected || s == j;
      SCOPED_TRACE(testing::Message() << "square " << j);
      // Samples the centre of each square, so (25, 45) for square 0. Squares not listed must show
      // the background, which catches leftovers from earlier passes.
      EXPECT_EQ(image.at(squareLeft(j) + 5, kSquareTop + 5), expected ? colourOfPass(j) : kBackground);
    }
    // Between squares: the background, never the back buffer.
    EXPECT_EQ(image.at(squareLeft(0) - 5, kSquareTop + 5), kBackground);
  }

  GLint drawBuffer() const {
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    return buffer;
  }

  SquarePainter painter;
};

// Squares 0, 1 and 2 each appear alone because the next pass clears first. The fourth pass no
// longer clears, so square 3 joins square 2. With auto clear off, drawing goes to the front
// buffer.
TEST_F(Presenting, WithoutAutoClearTheFirstThreeFramesClearBeforeDrawing) {
  ofSetAutoClear(false);
  state().run.passesSinceReshape = 3;  // keep the clear after drawing out of this picture
  passShowing({0}, false);
  EXPECT_EQ(drawBuffer(), GL_FRONT);
  passShowing({1}, false);
  passShowing({2}, false);
  // From the fourth frame on drawing accumulates, and each pass flushes it.
  passShowing({2, 3}, false);
  passShowing({2, 3, 4}, false);
  EXPECT_EQ(drawBuffer(), GL_FRONT);
}

TEST_F(Presenting, WithoutAutoClearThreePassesAfterInstallOrReshapeClearAfterDrawing) {
  ofSetAutoClear(false);
  // Past the three-pass limit, so the blank passes below can only come from installing the
  // callbacks, which restarts the count.
  state().run.passesSinceReshape = 9;
  installCallbacksKeepingStatus();
  passShowing({}, true);
  passShowing({}, true);
  passShowing({}, true);
  // Three passes were wiped after drawing, so this fourth one is the first to stay visible. By now
  // the clearing before drawing has ended too, and square 4 is added to it.
  passShowing({3}, false);
  passShowing({3, 4}, false);

  // The size is unchanged, yet the reshape restarts the count. The three clears also remove
  // squares 3 and 4, so square 8 appears alone.
  easel::glut::reshapeCallback(easel_test::kWindowSize, easel_test::kWindowSize);
  passShowing({}, true);
  passShowing({}, true);
  passShowing({}, true);
  passShowing({8}, false);
  passShowing({8, 9}, false);
}

// Each pass shows only its own square, with no special treatment of the first three, and leaves
// the back buffer selected for drawing.
TEST_F(Presenting, WithAutoClearEveryPassClearsDrawsAndSwaps) {
  for (int pass = 0; pass < 6; ++pass) {
    passShowing({pass}, false);
    EXPECT_EQ(drawBuffer(), GL_BACK);
  }
}

TEST_F(Presenting, AutoClearBackOnDrawsToTheBackBufferAgain) {
  ofSetAutoClear(false);
  // Four passes go beyond the first three clearing frames, so squares 2 and 3 are on screen when
  // auto clear returns. Both must be gone after the next pass.
  for (int pass = 0; pass < 4; ++pass) easel::glut::displayPass();
  ASSERT_EQ(drawBuffer(), GL_FRONT);

  ofSetAutoClear(true);
  passShowing({4}, false);
  EXPECT_EQ(drawBuffer(), GL_BACK);
  passShowing({5}, false);
}

// ---- Order of drawing and drawEvent -------------------------------------------------

TEST_F(DisplayPass, DrawEventFollowsTheApplicationsDraw) {
  // Application and recorder write to one journal, which makes their order comparable. It is
  // declared first so that it outlives both.
  easel_test::Journal journal;
  easel_test::RecordingApp app(journal);
  easel_test::EventRecorder recorder(journal);
  state().window.attachedApp = &app;
  easel::glut::displayPass();
  state().window.attachedApp = nullptr;
  // Without an attached application the pass still sends drawEvent and counts the frame, which
  // explains the second drawEvent in the journal.
  easel::glut::displayPass();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"draw", "drawEvent", "drawEvent"}));
  EXPECT_EQ(ofGetFramesDrawn(), 2);
}

// Records the modelview matrix the application draws under.
class MatrixReader : public ofBaseApp {
 public:
  // Read during draw, since that is when the projection set up by the pass is in force.
  void draw() override { glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data()); }
  std::array<float, 16> modelview{};
};

TEST_F(DisplayPass, PixelProjectionOnlyWhileAutoProjectionIsOn) {
  MatrixReader app;
  state().window.attachedApp = &app;
  const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  glMatrixMode(GL_MODELVIEW);
  // A known starting matrix, so that a difference seen in draw comes from the pass itself.
  glLoadIdentity();
  easel::glut::displayPass();
  EXPECT_NE(app.modelview, identity);
  // OpenGL stores matrices by column, so element 5 is the scale of y.
  EXPECT_FLOAT_EQ(app.modelview[5], -1.0f);  // y flipped: pixel rows grow downward

  ofDisableAutoProjection();
  // Removes what the first pass may have left; with auto projection off, the identity must reach
  // draw untouched.
  glLoadIdentity();
  easel::glut::displayPass();
  EXPECT_EQ(app.modelview, identity);
  // The fixture's TearDown does not restore this setting, so the test has to.
  ofEnableAutoProjection();
}

}  // namespace
