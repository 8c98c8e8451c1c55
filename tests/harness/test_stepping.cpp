// Stepping, the fixed-step clock and the fixed seed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness_apps.h"
#include "support/recording_app.h"

namespace {

using easel::testing::HarnessOptions;
using easel::testing::SketchHarness;
using easel_test::EventRecorder;
using easel_test::Journal;
using easel_test::RecordingApp;

// Counts calls and notes the clock as update and draw see it.
class ClockApp : public ofBaseApp {
 public:
  // Rate 0, the default, sets no target rate, so start<ClockApp>() gives an unpaced run.
  explicit ClockApp(int targetRate = 0) : rate(targetRate) {}
  void setup() override {
    if (rate != 0) ofSetTargetRate(rate);
  }
  // Update and draw each append one reading per call, so the sizes count the calls, and entry i of
  // both lists belongs to the same frame.
  void update() override { updateMillis.push_back(ofMillisSinceStart()); }
  void draw() override {
    drawMillis.push_back(ofMillisSinceStart());
    // Read during a draw, the count does not yet include that frame, so the first entry is 0.
    framesSeen.push_back(ofGetFramesDrawn());
  }
  std::vector<int> updateMillis;
  std::vector<int> drawMillis;
  std::vector<int> framesSeen;  // ofGetFramesDrawn during each draw

 private:
  int rate;
};

// Start already runs setup, one update and the opening resize. The first step therefore only
// draws, and from the second frame on each draw has its own update before it.
TEST(Stepping, RunsSetupAndTheFirstUpdateThenOneFramePerStepAsTheLoopWould) {
  Journal journal;
  EventRecorder events(journal);
  SketchHarness harness;
  harness.start<RecordingApp>(journal);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"setup", "update", "setupEvent", "updateEvent",
                                                     "onResize 500 500 width=500", "resizeEvent 500 500 width=500"}));
  EXPECT_EQ(harness.framesDrawn(), 0);
  // There is nothing to read back until a frame has been drawn, even though the window is open.
  EXPECT_TRUE(harness.picture().empty());

  journal.clear();
  EXPECT_EQ(harness.step(), 1);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"draw", "drawEvent"}));
  journal.clear();
  EXPECT_EQ(harness.step(2), 2);
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"update", "updateEvent", "draw", "drawEvent", "update", "updateEvent", "draw",
                                      "drawEvent"}));
  EXPECT_EQ(harness.framesDrawn(), 3);
  EXPECT_EQ(ofGetFramesDrawn(), 3);
  // Zero frames is a valid request that changes nothing, while a negative count is refused.
  EXPECT_EQ(harness.step(0), 0);
  EXPECT_EQ(harness.framesDrawn(), 3);
  EXPECT_THROW(harness.step(-1), std::invalid_argument);
  EXPECT_EQ(harness.picture().width(), 500);
  EXPECT_EQ(harness.picture().height(), 500);
}

TEST(Stepping, ManyFramesGiveAsManyUpdatesAndDrawsAndTheKitCountsThemToo) {
  SketchHarness harness;
  ClockApp& app = harness.start<ClockApp>();
  EXPECT_EQ(harness.step(120), 120);
  EXPECT_EQ(app.drawMillis.size(), 120u);
  EXPECT_EQ(app.updateMillis.size(), 120u);  // the first from start, one before each later frame
  ASSERT_EQ(app.framesSeen.size(), 120u);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(app.framesSeen[i], i) << "draw " << i;
  EXPECT_EQ(ofGetFramesDrawn(), 120);
}

// The clock moves once per frame, before the update, so an update and the draw after it read the
// same time: frame 2 has 50 in both. The first update is the exception, as start runs it at 0.
TEST(FixedClock, EveryFrameAdvancesTheKitsClockByTheStep) {
  HarnessOptions options;
  options.frameMillis = 25;
  SketchHarness harness(options);
  ClockApp& app = harness.start<ClockApp>();
  EXPECT_EQ(ofMillisSinceStart(), 0);
  harness.step(40);
  ASSERT_EQ(app.drawMillis.size(), 40u);
  ASSERT_EQ(app.updateMillis.size(), 40u);
  EXPECT_EQ(app.updateMillis[0], 0);  // the update before the loop
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(app.drawMillis[i], 25 * (i + 1)) << "frame " << i + 1;
    // Entry 0 is start's update, which read 0 and not 25.
    if (i > 0) {
      EXPECT_EQ(app.updateMillis[i], 25 * (i + 1)) << "update before frame " << i + 1;
    }
  }
  // 40 frames of 25 ms are 1000 ms.
  EXPECT_FLOAT_EQ(ofSecondsSinceStart(), 1.0f);
  // With a steady 25 ms between passes the estimate settles at 40 per second.
  EXPECT_NEAR(ofGetFpsEstimate(), 40.0f, 0.5f);
}

TEST(FixedClock, PacingToASlowerRateSleepsOnTheFakeClockAsItWouldOnTheRealOne) {
  // 25 per second paces to 40 ms; each 16 ms step leaves the rest to the
  // idle tick's sleep, which advances the fake clock instead of blocking.
  SketchHarness harness;  // 16 ms per frame
  ClockApp& app = harness.start<ClockApp>(25);
  harness.step(6);
  // The first frame comes after one 16 ms step. The second step reaches 32 and the sleep adds 8 to
  // make 40; the third reaches 56 and the sleep adds 24 to make 80. From then on each frame lands
  // on a multiple of 40.
  EXPECT_EQ(app.drawMillis, (std::vector<int>{16, 40, 80, 120, 160, 200}));
}

TEST(FixedSeed, TwoRunsInOneProcessDrawTheSamePixelsAndAnotherSeedDoesNot) {
  // Each call ends its run before returning, as two runs cannot overlap, and the picture is
  // returned by value so that it outlives the harness.
  const auto picture = [](int seed) {
    HarnessOptions options;
    options.randomSeed = seed;
    SketchHarness harness(options);
    harness.start<harness_test::RandomSquaresApp>();
    harness.step(10);
    return harness.picture();
  };
  const easel::testing::Picture first = picture(7);
  const easel::testing::Picture again = picture(7);
  const easel::testing::Picture other = picture(8);
  EXPECT_EQ(first.checksum(), again.checksum());
  // Equal checksums alone could hide a difference, so the bytes are compared too.
  EXPECT_EQ(first.bytes(), again.bytes());
  EXPECT_NE(first.checksum(), other.checksum());
  // Not a blank picture that any seed would give.
  EXPECT_FALSE(first.checkRect(0, 0, first.width(), first.height(), harness_test::kBackground, 0));
}

// Draws random numbers in setup, before any frame.
class RandomSetupApp : public ofBaseApp {
 public:
  void setup() override {
    for (float& draw : draws) draw = ofRandomUnit();
  }
  float draws[8] = {};
};

TEST(FixedSeed, RandomDrawsInSetupFollowTheSeed) {
  for (int seed : {1, 7, 12345}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    HarnessOptions options;
    options.randomSeed = seed;
    SketchHarness harness(options);
    const RandomSetupApp& app = harness.start<RandomSetupApp>();
    // Reseeding puts the generator back where setup found it, so the loop replays the same eight
    // numbers. Exact equality holds only while nothing else draws a random number before setup or
    // between these comparisons.
    ofSeedRandomWith(seed);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(app.draws[i], ofRandomUnit()) << "draw " << i;
  }
}

// Reads the kit's clock in exit and in an exit listener.
class ExitClockApp : public ofBaseApp {
 public:
  // Holds a reference to the test's own vector, which is read after the harness is gone.
  explicit ExitClockApp(std::vector<int>& seen) : seen(seen) {}
  void exit() override { seen.push_back(ofMillisSinceStart()); }
  std::vector<int>& seen;
};

// Registers its own address and removes it with the same arguments on destruction, so the event
// never calls a dead listener. A copy would not be registered, yet its destructor would still try
// to remove itself.
struct ExitClockListener {
  std::vector<int>& seen;
  explicit ExitClockListener(std::vector<int>& seen) : seen(seen) {
    ofAddListener(ofCoreEvents.exitEvent, this, &ExitClockListener::onExit);
  }
  ~ExitClockListener() { ofRemoveListener(ofCoreEvents.exitEvent, this, &ExitClockListener::onExit); }
  void onExit(ofEventArgs&) { seen.push_back(ofMillisSinceStart()); }
};

// Two readings of 10000 are expected, one from the app's exit and one from the listener. An exact
// list also shows that exit runs once per run: the destructor after finish or Escape adds nothing.
TEST(FixedClock, ExitAndExitListenersReadTheRunsClock) {
  // 10 frames of 1000 ms: no reading of the machine's clock gives that.
  const auto ways = {"finish", "the destructor", "Escape"};
  // Converting each literal to std::string makes the comparisons below compare text and not
  // pointers.
  for (const std::string way : ways) {
    SCOPED_TRACE(way);
    std::vector<int> seen;
    // Declared outside the inner block so that it is still listening when the harness's destructor
    // ends the run.
    ExitClockListener listener(seen);
    {
      HarnessOptions options;
      options.frameMillis = 1000;
      SketchHarness harness(options);
      harness.start<ExitClockApp>(seen);
      harness.step(10);
      // "the destructor" matches neither branch: leaving the block is what ends that run.
      if (way == "finish") {
        EXPECT_EQ(harness.finish(), 0);
      } else if (way == "Escape") {
        harness.pressKey(OF_KEY_ESC);
      }
    }
    EXPECT_EQ(seen, (std::vector<int>{10000, 10000}));
  }
}

// The first run changes the rate, the colours and the drawing modes, then ends with its block,
// because the second could not start while it was still going.
TEST(SharedWindow, ALaterRunGetsAFreshWindowStateItsOwnSizeAndTheDrawingDefaults) {
  {
    HarnessOptions options;
    options.width = 320;
    options.height = 200;
    SketchHarness first(options);
    class Messy : public ofBaseApp {
      void setup() override {
        ofSetTargetRate(10);
        ofSetBackground(10, 20, 30);
        ofSetRectAnchor(OF_ANCHOR_CENTER);
        ofSetOutlined();
        ofEnableAlphaMix();
        ofSetAutoClear(false);
      }
    };
    first.start<Messy>();
    first.step(5);
    EXPECT_EQ(first.picture().width(), 320);
  }
  SketchHarness second;
  ClockApp& app = second.start<ClockApp>();
  EXPECT_EQ(ofWindowWidth(), 500);
  EXPECT_EQ(ofWindowHeight(), 500);
  EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CORNER);
  EXPECT_TRUE(ofGetAutoClear());
  EXPECT_EQ(ofGetFramesDrawn(), 0);
  second.step(3);
  // No pacing left over from the first run: 16 ms steps, frames counted from 0.
  EXPECT_EQ(app.drawMillis, (std::vector<int>{16, 32, 48}));
  EXPECT_EQ(app.framesSeen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(second.picture().width(), 500);
  EXPECT_EQ(second.picture().height(), 500);
  // The default background, grey 200, cleared into every frame again.
  const easel::testing::ColourCheck grey = second.checkRect(0, 0, 500, 500, {200, 200, 200, 255});
  EXPECT_TRUE(grey) << grey;
}

TEST(Misuse, OperationsOutsideARunSayWhy) {
  SketchHarness harness;
  EXPECT_THROW(harness.step(), std::logic_error);
  EXPECT_THROW(harness.movePointer(1, 1), std::logic_error);
  // Finishing before any start returns 0 and does not use the harness up: the start that follows
  // succeeds.
  EXPECT_EQ(harness.finish(), 0);  // nothing ran
  harness.start<ClockApp>();
  SketchHarness other;
  // The refusal comes from the run that harness has going, so this must stay before its finish.
  EXPECT_THROW(other.start<ClockApp>(), std::logic_error);  // one run at a time
  EXPECT_THROW(harness.start<ClockApp>(), std::logic_error);  // one run per harness
  harness.finish();
  EXPECT_THROW(harness.step(), std::logic_error);
  // The constructor accepts the zero width and start refuses it. The earlier run is finished by
  // now, so the size is the only thing left to object to.
  HarnessOptions tiny;
  tiny.width = 0;
  SketchHarness bad(tiny);
  EXPECT_THROW(bad.start<ClockApp>(), std::invalid_argument);
}

}  // namespace
