// listeners: an object of its own hears mouse presses and the end of each
// draw, stamping a square where each press lands over the application's
// drawing; Space destroys it, taking its listeners and its squares, and
// makes a fresh one.
#include <string>

#include "example_checks.h"
#include "examples/listeners.cpp"

namespace {

using example_test::Rgba;
using example_test::SketchHarness;

constexpr Rgba kBackground{238, 238, 230, 255};
constexpr Rgba kStripOn{60, 170, 90, 255};     // Stamps is there
constexpr Rgba kStripOff{170, 170, 170, 255};  // it is not
constexpr Rgba kPalette[4] = {{240, 90, 40, 255}, {46, 196, 182, 255}, {255, 210, 63, 255}, {155, 93, 229, 255}};
constexpr int kStampSide = 40;

// The stamp centred at (x, y), all but a pixel's margin, is `colour`.
void expectStamp(const SketchHarness& harness, int x, int y, Rgba colour, const std::string& what) {
  const int half = kStampSide / 2 - 1;
  const auto check = harness.checkRect(x - half, y - half, 2 * half, 2 * half, colour);
  EXPECT_TRUE(check) << what << ": " << check;
}

void expectStrip(const SketchHarness& harness, Rgba colour) {
  const auto strip = harness.checkRect(0, 480, 500, 20, colour);
  EXPECT_TRUE(strip) << "the strip along the bottom: " << strip;
}

// No core event the stamps listen to keeps a listener between frames.
bool noListeners() { return ofCoreEvents.mouseDownEvent.empty() && ofCoreEvents.drawEvent.empty(); }

TEST(ListenersExample, EachPressIsStampedInThePalettesColoursInTurn) {
  SketchHarness harness;
  harness.start<ListenersApp>();
  harness.step();
  expectStrip(harness, kStripOn);
  const auto blank = harness.checkRect(0, 0, 500, 480, kBackground);
  EXPECT_TRUE(blank) << "before any press: " << blank;

  const int presses[5][2] = {{80, 80}, {200, 80}, {320, 80}, {440, 80}, {80, 300}};
  for (int i = 0; i < 5; ++i) {
    harness.click(presses[i][0], presses[i][1],
                  i % 2 == 0 ? easel::testing::kLeftButton : easel::testing::kRightButton);
  }
  harness.step();
  for (int i = 0; i < 5; ++i) {
    expectStamp(harness, presses[i][0], presses[i][1], kPalette[i % 4], "press " + std::to_string(i));
  }
  // Only presses: a release or a move stamps nothing.
  harness.releaseButton(300, 300);
  harness.movePointer(400, 300);
  harness.step();
  const auto unstamped = harness.checkRect(260, 240, 200, 120, kBackground);
  EXPECT_TRUE(unstamped) << unstamped;
}

TEST(ListenersExample, StampsAreDrawnAfterTheApplicationsDrawingOverIt) {
  SketchHarness harness;
  harness.start<ListenersApp>();
  harness.step();
  harness.click(250, 490);  // on the application's strip
  harness.step(3);
  // The stamp covers 230..269 by 470..509: over the strip, and above it.
  const auto stamp = harness.checkRect(230, 470, 40, 30, kPalette[0]);
  EXPECT_TRUE(stamp) << "the stamp over the strip: " << stamp;
  const auto above = harness.checkRect(230, 460, 40, 10, kBackground);
  EXPECT_TRUE(above) << "above the stamp: " << above;
  const auto strip = harness.checkRect(0, 480, 200, 20, kStripOn);
  EXPECT_TRUE(strip) << "the strip beside the stamp: " << strip;
}

TEST(ListenersExample, SpaceDestroysTheStampsTheirListenersAndTheirSquaresAndAgainMakesAFreshOne) {
  SketchHarness harness;
  harness.start<ListenersApp>();
  harness.step();
  EXPECT_FALSE(ofCoreEvents.mouseDownEvent.empty()) << "Stamps is not listening to presses";
  harness.click(100, 100);
  harness.click(300, 200);
  harness.step();
  expectStamp(harness, 100, 100, kPalette[0], "first press");
  expectStamp(harness, 300, 200, kPalette[1], "second press");

  harness.pressKey(' ');
  EXPECT_TRUE(noListeners()) << "the destroyed Stamps left a listener behind";
  harness.click(200, 350);  // heard by nobody
  harness.step();
  expectStrip(harness, kStripOff);
  const auto gone = harness.checkRect(0, 0, 500, 480, kBackground);
  EXPECT_TRUE(gone) << "with Stamps destroyed: " << gone;

  harness.pressKey(' ');
  EXPECT_FALSE(ofCoreEvents.mouseDownEvent.empty()) << "the fresh Stamps is not listening to presses";
  harness.step();
  expectStrip(harness, kStripOn);
  const auto fresh = harness.checkRect(0, 0, 500, 480, kBackground);
  EXPECT_TRUE(fresh) << "a fresh Stamps brings back no squares, nor the press made without one: " << fresh;
  harness.click(400, 100);
  harness.step();
  expectStamp(harness, 400, 100, kPalette[0], "the fresh Stamps' first press, in the first colour");
}

TEST(ListenersExample, EscapeEndsTheRunAndNotTheProcess) {
  example_test::expectEscapeEndsTheRunAndNotTheProcess<ListenersApp>();
}

TEST(ListenersExample, EndingTheRunLeavesNoListenerBehindForTheNextOne) {
  {
    SketchHarness harness;
    harness.start<ListenersApp>();
    harness.step();
    harness.click(100, 100);
    harness.pressKey(OF_KEY_ESC);
    EXPECT_EQ(harness.finish(), 0);
  }
  EXPECT_TRUE(noListeners()) << "the application's end left a Stamps listener behind";
  // A next run presses and draws: a listener left on a deleted object would
  // be reached here (and show under AddressSanitizer).
  SketchHarness next;
  next.start<ListenersApp>();
  next.step();
  next.click(300, 300);
  next.step();
  expectStamp(next, 300, 300, kPalette[0], "the next run's first press");
  const auto old = next.checkRect(70, 70, 60, 60, kBackground);
  EXPECT_TRUE(old) << "the last run's stamp: " << old;
  EXPECT_EQ(next.finish(), 0);
  EXPECT_TRUE(noListeners());
}

}  // namespace
