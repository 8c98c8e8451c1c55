// Input through the kit's dispatch, with the first-frame guard, and real
// window resizes.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness_apps.h"
#include "support/recording_app.h"

namespace {

using easel::testing::HarnessOptions;
using easel::testing::kLeftButton;
using easel::testing::kMiddleButton;
using easel::testing::kRightButton;
using easel::testing::SketchHarness;
using easel_test::EventRecorder;
using easel_test::Journal;
using easel_test::RecordingApp;
using Lines = std::vector<std::string>;

// One row of the input table. The feed may make several harness calls, and expected is everything
// they leave in the journal, so a surplus line fails the row just as a missing one does; an empty
// list means nothing may be reported.
struct InputCase {
  const char* name;
  std::function<void(SketchHarness&)> feed;
  Lines expected;  // handler and event lines, in order
};

// Notes the pointer each update sees, and counts the draws.
class PointerInUpdate : public ofBaseApp {
 public:
  explicit PointerInUpdate(int targetRate) : rate(targetRate) {}
  void setup() override {
    // Zero leaves the rate untouched, so the unpaced row runs with whatever the harness starts
    // with.
    if (rate != 0) ofSetTargetRate(rate);
  }
  // One entry per call, so the size of seen is also the number of updates so far.
  void update() override { seen.push_back(mouseX); }
  void draw() override { ++draws; }
  std::vector<int> seen;  // mouseX in each update
  int draws = 0;

 private:
  int rate;
};

struct StepCase {
  const char* name;
  int targetRate;   // 0: unpaced
  int frameMillis;  // the harness's step
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StepCase; without it a failure would print the raw bytes of the row.
void PrintTo(const StepCase& row, std::ostream* out) { *out << row.name; }

class InputBeforeAStep : public ::testing::TestWithParam<StepCase> {};

// Whatever the pacing, and whether the tick still has a wait left in its
// period or none, input given before a step reaches that step's update,
// and each step is one update and one draw.
TEST_P(InputBeforeAStep, ReachesThatStepsUpdate) {
  const StepCase row = GetParam();
  HarnessOptions options;
  options.frameMillis = row.frameMillis;
  SketchHarness harness(options);
  PointerInUpdate& app = harness.start<PointerInUpdate>(row.targetRate);
  harness.step();  // pointer input counts from the first frame on
  // Both baselines are taken here because start has already run one update and the step above has
  // drawn one frame; the checks below count only what the loop adds.
  const std::size_t updatesBefore = app.seen.size();
  const int drawsBefore = app.draws;
  for (int x = 100; x < 105; ++x) {
    harness.movePointer(x, 50);
    ASSERT_EQ(harness.step(), 1);
    // x - 99 is the number of steps taken in the loop: 1 at x = 100, 5 at x = 104. A wrong count
    // ends the test, since the later counts would be off as well.
    ASSERT_EQ(app.seen.size(), updatesBefore + static_cast<std::size_t>(x - 99)) << "one update per step";
    EXPECT_EQ(app.seen.back(), x) << "the update of the step after the move";
  }
  EXPECT_EQ(app.draws - drawsBefore, 5) << "one draw per step";
}

// In whole milliseconds 60 per second is a period of 16, so a step of 16 leaves no wait and a step
// of 5 leaves 11; 25 per second is 40, so a step of 16 leaves 24. The row names become test names,
// which allow no spaces.
INSTANTIATE_TEST_SUITE_P(Pacing, InputBeforeAStep,
                         ::testing::Values(StepCase{"unpaced", 0, 16}, StepCase{"pacedStepFillsThePeriod", 60, 16},
                                           StepCase{"pacedWaitLeft", 60, 5},
                                           StepCase{"slowRateWaitLeft", 25, 16}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// The rows share one harness and run in order, so state carries over. The first resize row leaves
// the window at 320x240, which is why the row after it, asking for the same size, expects no
// lines; swapping or separating the two would break it.
TEST(Input, EveryKindReachesTheHandlerThenTheEventWithWhatItCarries) {
  const std::vector<InputCase> cases = {
      {"pointer move", [](SketchHarness& h) { h.movePointer(12, 34); },
       {"onMouseMove 12 34 @12,34", "mouseMoveEvent 12 34 0"}},
      {"press", [](SketchHarness& h) { h.pressButton(5, 6, kRightButton); },
       {"onMouseDown 5 6 2 @5,6", "mouseDownEvent 5 6 2"}},
      {"drag reports the button last pressed",
       [](SketchHarness& h) {
         h.pressButton(1, 1, kMiddleButton);
         h.dragPointer(-7, 600);
       },
       {"onMouseDown 1 1 1 @1,1", "mouseDownEvent 1 1 1", "onMouseDrag -7 600 1 @-7,600", "mouseDragEvent -7 600 1"}},
      {"release", [](SketchHarness& h) { h.releaseButton(9, 10, kLeftButton); },
       {"onMouseUpAt 9 10 0 @9,10", "onMouseUp", "mouseUpEvent 9 10 0"}},
      {"click", [](SketchHarness& h) { h.click(3, 4); },
       {"onMouseDown 3 4 0 @3,4", "mouseDownEvent 3 4 0", "onMouseUpAt 3 4 0 @3,4", "onMouseUp", "mouseUpEvent 3 4 0"}},
      {"character key down", [](SketchHarness& h) { h.keyDown('a'); }, {"onKeyDown 97", "keyDownEvent 97"}},
      {"character key up", [](SketchHarness& h) { h.keyUp(' '); }, {"onKeyUp 32", "keyUpEvent 32"}},
      {"delete arrives as a character", [](SketchHarness& h) { h.pressKey(OF_KEY_DEL); },
       {"onKeyDown 127", "keyDownEvent 127", "onKeyUp 127", "keyUpEvent 127"}},
      {"special key down", [](SketchHarness& h) { h.keyDown(OF_KEY_LEFT); }, {"onKeyDown 356", "keyDownEvent 356"}},
      {"special key up", [](SketchHarness& h) { h.keyUp(OF_KEY_F1); }, {"onKeyUp 257", "keyUpEvent 257"}},
      {"modifier key", [](SketchHarness& h) { h.pressKey(OF_KEY_RIGHT_SUPER); },
       {"onKeyDown 375", "keyDownEvent 375", "onKeyUp 375", "keyUpEvent 375"}},
      {"resize", [](SketchHarness& h) { h.resize(320, 240); },
       {"onResize 320 240 width=320", "resizeEvent 320 240 width=320"}},
      {"resize to the current size", [](SketchHarness& h) { h.resize(320, 240); }, {}},
  };
  // Declared first and so destroyed last: the harness goes before the recorder and the journal,
  // and its destructor may still end the run while both exist.
  Journal journal;
  EventRecorder events(journal);
  SketchHarness harness;
  harness.start<RecordingApp>(journal);
  // Without this frame the pointer rows would be dropped and their journals stay empty.
  harness.step();
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what start, the first frame or the row before wrote, so that each row is compared on
    // its own.
    journal.clear();
    c.feed(harness);
    EXPECT_EQ(journal.lines, c.expected);
  }
}

TEST(Input, PointerInputBeforeTheFirstFrameIsDroppedKeysAndResizesAreNot) {
  Journal journal;
  EventRecorder events(journal);
  SketchHarness harness;
  RecordingApp& app = harness.start<RecordingApp>(journal);
  // Drops the lines of setup, the first update and the opening resize, leaving only what the input
  // below causes.
  journal.clear();
  harness.movePointer(40, 50);
  harness.pressButton(41, 51, kRightButton);
  harness.dragPointer(42, 52);
  harness.releaseButton(43, 53, kRightButton);
  harness.click(44, 54);
  EXPECT_EQ(journal.lines, Lines{});
  // The dropped input does not reach the stored pointer position either, so an update could not
  // see it.
  EXPECT_EQ(app.mouseX, 0);
  EXPECT_EQ(app.mouseY, 0);
  harness.pressKey('k');
  harness.resize(200, 100);
  EXPECT_EQ(journal.lines, (Lines{"onKeyDown 107", "keyDownEvent 107", "onKeyUp 107", "keyUpEvent 107",
                                  "onResize 200 100 width=200", "resizeEvent 200 100 width=200"}));

  // One frame lifts the guard. The move after it repeats the first dropped call with the same
  // coordinates, so the frame is the only difference.
  harness.step();
  journal.clear();
  harness.movePointer(40, 50);
  // The dropped presses stored no button: a drag reports the start value.
  harness.dragPointer(42, 52);
  EXPECT_EQ(journal.lines,
            (Lines{"onMouseMove 40 50 @40,50", "mouseMoveEvent 40 50 0", "onMouseDrag 42 52 0 @42,52",
                   "mouseDragEvent 42 52 0"}));
}

// The run is under way so that only the argument can be refused: a call outside a run throws a
// plain std::logic_error, which would not satisfy these checks.
TEST(Input, KeysOutsideBothRangesAreRefused) {
  Journal journal;
  SketchHarness harness;
  harness.start<RecordingApp>(journal);
  harness.step();
  // 256 sits just below 257, which the table above sends as OF_KEY_F1, and 512 and 1000 lie beyond
  // the special keys used there.
  for (int key : {-1, 256, 512, 1000}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(harness.keyDown(key), std::invalid_argument);
    EXPECT_THROW(harness.keyUp(key), std::invalid_argument);
  }
  // Each bad size is tried once as width and once as height, with a good 100 beside it, so that
  // each dimension must be checked by itself.
  for (int size : {0, -5, 100000}) {
    SCOPED_TRACE(size);
    EXPECT_THROW(harness.resize(size, 100), std::invalid_argument);
    EXPECT_THROW(harness.resize(100, size), std::invalid_argument);
  }
}

// The sketch follows the pointer as the template sketch does: a fixed
// fraction of the remaining distance per update.
class Follower : public ofBaseApp {
 public:
  // With the centre anchor, x and y are the middle of the square, so the picture checks can be
  // worked out around the pointer.
  void setup() override { ofSetBackground(0, 0, 0); ofSetRectAnchor(OF_ANCHOR_CENTER); }
  void update() override {
    // Each update halves the distance left: from 100 with the pointer at 0 the first gives 50, and
    // with the pointer then at 160 the next gives 105, then 132.5.
    x += (static_cast<float>(mouseX) - x) * 0.5f;
    y += (static_cast<float>(mouseY) - y) * 0.5f;
  }
  void draw() override {
    ofSetDrawColor(255, 255, 255);
    ofDrawRect(x, y, 20.0f, 20.0f);
  }
  float x = 100.0f;
  float y = 100.0f;
};

TEST(Input, APointerMoveShowsInThePictureAFewFramesLater) {
  HarnessOptions options;
  options.width = 200;
  options.height = 200;
  SketchHarness harness(options);
  harness.start<Follower>();
  harness.step();
  // The update before the loop went half way toward the pointer, still at 0, 0.
  EXPECT_EQ(harness.pixel(50, 50), (easel::testing::Rgba{255, 255, 255, 255}));
  // The square now covers 40 to 60 each way. Black at its starting point shows that the update ran
  // before the first draw.
  EXPECT_EQ(harness.pixel(100, 100), (easel::testing::Rgba{0, 0, 0, 255}));
  harness.movePointer(160, 40);
  // Twenty updates shrink the 110 pixels left in x to 110 / 2^20, about 0.0001, so the square has
  // in effect arrived.
  harness.step(20);
  const easel::testing::Rgba white{255, 255, 255, 255};
  // The square spans x 150 to 170 and y 30 to 50; the checked area stays 2 pixels inside each
  // edge, so rounding there cannot matter.
  EXPECT_TRUE(harness.checkRect(152, 32, 16, 16, white)) << harness.checkRect(152, 32, 16, 16, white);
  // Covers the old place, 40 to 60, with 10 pixels to spare: nothing of the earlier frames may
  // remain.
  EXPECT_TRUE(harness.checkRect(30, 30, 40, 40, {0, 0, 0, 255})) << harness.checkRect(30, 30, 40, 40, {0, 0, 0, 255});
}

// A real resize: the drawable, the pixel projection and the picture read back
// all take the new size, with auto-clear on and off.
class ResizeCase : public ::testing::TestWithParam<bool> {};

// The width shrinks from 300 to 180 while the height grows from 200 to 260, so one resize tries
// both directions, and neither size is square, which would hide swapped axes.
TEST_P(ResizeCase, TheWindowThePictureAndTheCornersFollowAResize) {
  const bool autoClear = GetParam();
  HarnessOptions options;
  options.width = 300;
  options.height = 200;
  SketchHarness harness(options);
  harness.start<harness_test::CornerApp>(autoClear);
  // With auto-clear off the start has three cleared frames of its own; four steps get past them
  // before the resize begins another three.
  harness.step(4);
  harness.resize(180, 260);
  EXPECT_EQ(ofWindowWidth(), 180);
  EXPECT_EQ(ofWindowHeight(), 260);
  // With auto-clear off the three passes after a reshape clear after drawing.
  harness.step(4);
  const easel::testing::Picture& picture = harness.picture();
  // A wrong size ends the test here, as the corner positions below are worked out for 180x260.
  ASSERT_EQ(picture.width(), 180);
  ASSERT_EQ(picture.height(), 260);
  const int right = 180 - harness_test::kCornerSide;
  const int bottom = 260 - harness_test::kCornerSide;
  // The order must match kCornerColours: top left, top right, bottom left, bottom right.
  const int places[4][2] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
  for (int i = 0; i < 4; ++i) {
    const auto check = picture.checkRect(places[i][0], places[i][1], harness_test::kCornerSide,
                                         harness_test::kCornerSide, harness_test::kCornerColours[i], 1);
    EXPECT_TRUE(check) << check;
  }
}

INSTANTIATE_TEST_SUITE_P(AutoClear, ResizeCase, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
