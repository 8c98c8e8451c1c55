// Reading the window back: the four corners with auto-clear on and off,
// front-buffer drawing accumulating as shown, what the colour check says
// when it fails on a picture read back (the checks on their own are unit
// tests, tests/unit/test_picture.cpp), and the window's title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness_apps.h"

namespace {

using easel::testing::ColourCheck;
using easel::testing::HarnessOptions;
using easel::testing::Picture;
using easel::testing::Rgba;
using easel::testing::SketchHarness;
using harness_test::kBackground;
using harness_test::kCornerColours;
using harness_test::kCornerSide;

constexpr int kWidth = 300;  // not square, so that a swapped axis shows
constexpr int kHeight = 200;

void expectCorners(const Picture& picture) {
  ASSERT_EQ(picture.width(), kWidth);
  ASSERT_EQ(picture.height(), kHeight);
  const int corners[4][2] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
  const int squares[4][2] = {{0, 0}, {kWidth - kCornerSide, 0}, {0, kHeight - kCornerSide},
                             {kWidth - kCornerSide, kHeight - kCornerSide}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("corner " + std::to_string(i));
    EXPECT_EQ(picture.at(corners[i][0], corners[i][1]), kCornerColours[i]);
    const ColourCheck square = picture.checkRect(squares[i][0], squares[i][1], kCornerSide, kCornerSide, kCornerColours[i]);
    EXPECT_TRUE(square) << square;
  }
  // Everything between the squares is background.
  const ColourCheck middle = picture.checkRect(kCornerSide, 0, kWidth - 2 * kCornerSide, kHeight, kBackground);
  EXPECT_TRUE(middle) << middle;
  const ColourCheck band = picture.checkRect(0, kCornerSide, kWidth, kHeight - 2 * kCornerSide, kBackground);
  EXPECT_TRUE(band) << band;
}

HarnessOptions cornerWindow() {
  HarnessOptions options;
  options.width = kWidth;
  options.height = kHeight;
  return options;
}

TEST(Readback, TheFourCornersWithAutoClearOn) {
  SketchHarness harness(cornerWindow());
  harness.start<harness_test::CornerApp>(true);
  harness.step();
  expectCorners(harness.picture());
  harness.step(3);
  expectCorners(harness.picture());
}

TEST(Readback, TheFourCornersWithAutoClearOffAreReadFromWhatTheWindowShows) {
  SketchHarness harness(cornerWindow());
  harness.start<harness_test::CornerApp>(false);
  // The first three passes after the window's first reshape clear again
  // after drawing: what the window shows is the background alone.
  harness.step(3);
  const ColourCheck blank = harness.checkRect(0, 0, kWidth, kHeight, kBackground);
  EXPECT_TRUE(blank) << blank;
  harness.step();
  expectCorners(harness.picture());
}

// With auto-clear off each frame draws over the last: a square that moves on
// every frame leaves a trail, which only the shown front buffer holds.
class Trail : public ofBaseApp {
 public:
  void setup() override {
    ofSetBackground(kBackground.r, kBackground.g, kBackground.b);
    ofSetAutoClear(false);
  }
  void draw() override {
    ofSetDrawColor(250, 250, 250);
    ofDrawRect(static_cast<float>(20 * ofGetFramesDrawn()), 50.0f, 10.0f, 10.0f);
  }
};

TEST(Readback, FrontBufferDrawingAccumulatesInThePicture) {
  SketchHarness harness(cornerWindow());
  harness.start<Trail>();
  harness.step(8);  // frames 0-7; 0-2 are cleared after drawing
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const Rgba expected = frame < 3 ? kBackground : Rgba{250, 250, 250, 255};
    const ColourCheck square = harness.checkRect(20 * frame, 50, 10, 10, expected);
    EXPECT_TRUE(square) << square;
  }
  const ColourCheck rest = harness.checkRect(0, 60, kWidth, kHeight - 60, kBackground);
  EXPECT_TRUE(rest) << rest;
}

TEST(Readback, AutoClearBackOnReadsTheBackBufferAgain) {
  class Switching : public harness_test::CornerApp {
   public:
    Switching() : CornerApp(false) {}
    void onKeyDown(int) override { ofSetAutoClear(true); }
  };
  SketchHarness harness(cornerWindow());
  harness.start<Switching>();
  harness.step(5);
  expectCorners(harness.picture());
  harness.pressKey('c');
  harness.step(2);
  expectCorners(harness.picture());
}

TEST(ColourCheckMessage, SaysWhatWasExpectedHowManyPixelsAreOutsideWhereAndTheWorst) {
  SketchHarness harness(cornerWindow());
  harness.start<harness_test::CornerApp>(true);
  harness.step();
  // The red top-left square with a ring of background around it.
  const ColourCheck ring = harness.checkRect(0, 0, 12, 12, kCornerColours[0], 1);
  EXPECT_FALSE(ring);
  EXPECT_EQ(ring.message(),
            "rectangle at (0, 0) size 12x12 should be (220, 40, 40, 255) within 1: 44 of 144 pixels are outside, "
            "within x 0..11, y 0..11; the first, (10, 0), is (30, 30, 30, 255); the worst, (10, 0), is "
            "(30, 30, 30, 255), 190 off");
  const ColourCheck wrong = harness.checkRect(kWidth - 10, kHeight - 10, 10, 10, kCornerColours[2], 1);
  EXPECT_EQ(wrong.message(),
            "rectangle at (290, 190) size 10x10 should be (50, 70, 230, 255) within 1: 100 of 100 pixels are "
            "outside, within x 290..299, y 190..199; the first, (290, 190), is (240, 220, 50, 255); the worst, "
            "(290, 190), is (240, 220, 50, 255), 190 off");
}

// A check that fails on a frame the kit cleared (auto-clear off, the first
// three after the start or a resize) says why the sketch's drawing is not
// there; on any other frame, and with auto-clear on, it says nothing of it.
TEST(ColourCheckMessage, OnAFrameTheKitClearedSaysSo) {
  const std::string note = "; auto-clear is off, and the kit clears the first three frames after the start and "
                           "after each resize: this picture is frame ";
  const auto topLeft = [](const SketchHarness& harness) {
    return harness.checkRect(0, 0, kCornerSide, kCornerSide, kCornerColours[0]);
  };
  SketchHarness harness(cornerWindow());
  harness.start<harness_test::CornerApp>(false);
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    harness.step();
    const ColourCheck square = topLeft(harness);
    ASSERT_FALSE(square);
    const std::string expected = note + std::to_string(frame) + " of them, so step to the fourth to see what was drawn";
    ASSERT_GE(square.message().size(), expected.size()) << square.message();
    EXPECT_EQ(square.message().substr(square.message().size() - expected.size()), expected);
    EXPECT_TRUE(harness.checkRect(0, 0, kWidth, kHeight, kBackground));  // a passing check carries no message
  }
  harness.step();
  EXPECT_TRUE(topLeft(harness)) << topLeft(harness);
  const ColourCheck wrong = harness.checkRect(0, 0, kCornerSide, kCornerSide, kCornerColours[1]);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.message().find("auto-clear"), std::string::npos) << wrong.message();

  // A resize clears three frames again.
  harness.resize(kWidth + 20, kHeight + 20);
  harness.step();
  const ColourCheck afterResize = topLeft(harness);
  ASSERT_FALSE(afterResize);
  EXPECT_NE(afterResize.message().find(note + "1 of them"), std::string::npos) << afterResize.message();
}

TEST(ColourCheckMessage, WithAutoClearOnNeverNamesTheClearedFrames) {
  SketchHarness harness(cornerWindow());
  harness.start<harness_test::CornerApp>(true);
  harness.step();
  const ColourCheck wrong = harness.checkRect(0, 0, kCornerSide, kCornerSide, kCornerColours[1]);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.message().find("auto-clear"), std::string::npos) << wrong.message();
}

// Counts its updates in the window's title, as a sketch that shows a counter
// or a state there does.
class CountingTitle : public ofBaseApp {
 public:
  void update() override { ofSetCaption("update " + std::to_string(++updates)); }
  int updates = 0;
};

TEST(Title, IsWhatTheServerHasAfterEachCallAndALaterRunStartsWithNone) {
  {
    SketchHarness sketch;
    EXPECT_THROW(sketch.title(), std::logic_error);
    sketch.start<CountingTitle>();
    EXPECT_EQ(sketch.title(), "update 1");  // start runs the first update
    sketch.step();                          // the first frame is a display pass only
    EXPECT_EQ(sketch.title(), "update 1");
    sketch.step(3);
    EXPECT_EQ(sketch.title(), "update 4");
    sketch.finish();
    EXPECT_EQ(sketch.title(), "update 4");  // the window stays, and so does its title
  }
  // The window back as open leaves it: with an empty title.
  SketchHarness next;
  next.start(nullptr);
  EXPECT_EQ(next.title(), "");
  next.step();
  EXPECT_EQ(next.title(), "");
}

TEST(Title, GivesTheCaptionsBytesBackUtf8AndAll) {
  class Caption : public ofBaseApp {
   public:
    void setup() override { ofSetCaption("\xC3\xA9t\xC3\xA9 \xE2\x9C\x93 100%"); }  // "été ✓ 100%"
  };
  SketchHarness sketch;
  sketch.start<Caption>();
  EXPECT_EQ(sketch.title(), "\xC3\xA9t\xC3\xA9 \xE2\x9C\x93 100%");
}

}  // namespace
