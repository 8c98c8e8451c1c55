// trails: with auto-clear off the square's path stays in the picture, it
// circles wherever the pointer is, fading turns it into a trail that dies
// away, and C wipes it.
#include <cmath>
#include <string>

#include "example_checks.h"
#include "examples/trails.cpp"

namespace {

using example_test::Rgba;
using example_test::SketchHarness;

constexpr Rgba kBackground{16, 16, 32, 255};
constexpr Rgba kInk{255, 170, 40, 255};
constexpr float kRadius = 120.0f;       // pixels
constexpr float kTurnPerFrame = 0.05f;  // radians
constexpr int kSide = 16;               // the square's side, pixels

struct Spot {
  int x;
  int y;
};

// Where the square of frame `frame` (counted from 0) has its centre: the
// update before the first frame has already turned it once.
Spot squareOf(int frame, float centreX = 250.0f, float centreY = 250.0f) {
  const float angle = kTurnPerFrame * static_cast<float>(frame + 1);
  return {static_cast<int>(centreX + kRadius * std::cos(angle)), static_cast<int>(centreY + kRadius * std::sin(angle))};
}

// The middle 5 by 5 pixels of that square are `colour`.
void expectSquareMiddle(const SketchHarness& harness, Spot spot, Rgba colour, int tolerance, const std::string& what) {
  const auto check = harness.checkRect(spot.x - 2, spot.y - 2, 5, 5, colour, tolerance);
  EXPECT_TRUE(check) << what << ": " << check;
}

TEST(TrailsExample, WithAutoClearOffThePathBuildsUpAndStays) {
  SketchHarness harness;
  harness.start<TrailsApp>();
  harness.step(60);
  // The kit clears the first three frames: the path starts on a clean window.
  expectSquareMiddle(harness, squareOf(0), kBackground, 0, "frame 0's square, cleared by the kit");
  for (int frame : {5, 20, 40, 59}) {
    expectSquareMiddle(harness, squareOf(frame), kInk, 2, "the square of frame " + std::to_string(frame));
  }
  // A ring around the centre, not a filled disc.
  const auto middle = harness.checkRect(200, 200, 100, 100, kBackground);
  EXPECT_TRUE(middle) << middle;

  harness.step(40);
  for (int frame : {5, 20}) {
    expectSquareMiddle(harness, squareOf(frame), kInk, 2,
                       "the square of frame " + std::to_string(frame) + ", 80 frames on");
  }
}

TEST(TrailsExample, TheSquareCirclesThePointer) {
  SketchHarness harness;
  harness.start<TrailsApp>();
  harness.step(10);  // frames 0-9 around the window's centre
  harness.movePointer(180, 300);
  harness.step(40);  // frames 10-49 around the pointer
  for (int frame : {20, 35, 49}) {
    expectSquareMiddle(harness, squareOf(frame, 180.0f, 300.0f), kInk, 2,
                       "the square of frame " + std::to_string(frame) + " around the pointer");
    expectSquareMiddle(harness, squareOf(frame), kBackground, 0,
                       "where frame " + std::to_string(frame) + " would be around the window's centre");
  }
  // What was drawn around the window's centre stays.
  expectSquareMiddle(harness, squareOf(6), kInk, 2, "the square of frame 6, before the pointer moved");
}

TEST(TrailsExample, FadingTurnsThePathIntoATrailThatDiesAwayAndSpaceAgainKeepsItOnceMore) {
  SketchHarness harness;
  harness.start<TrailsApp>();
  harness.step(60);
  harness.pressKey(' ');
  harness.step(100);  // frames 60-159, less than one turn, all on fresh ground
  // Each square is overdrawn by the next one (6 pixels on, 16 wide), so the
  // middle of frame f's square was last drawn at frame f + 1: its age.
  int lastRed = 256;
  for (int frame : {158, 154, 149, 139, 119}) {
    const Spot spot = squareOf(frame);
    const Rgba seen = harness.pixel(spot.x, spot.y);
    SCOPED_TRACE("frame " + std::to_string(frame) + " at (" + std::to_string(spot.x) + ", " + std::to_string(spot.y) +
                 ") is " + easel::testing::toString(seen));
    EXPECT_LT(seen.r, lastRed) << "an older part of the trail is not fainter";
    EXPECT_GE(seen.r, kBackground.r);
    lastRed = seen.r;
  }
  expectSquareMiddle(harness, squareOf(159), kInk, 2, "the newest square, drawn over the coat");
  // Sixty coats on, a square has all but gone (a faint ghost may stay).
  expectSquareMiddle(harness, squareOf(99), kBackground, 8, "the square of frame 99, 60 coats ago");
  expectSquareMiddle(harness, squareOf(40), kBackground, 8, "the square of frame 40, from before fading");

  harness.pressKey(' ');
  harness.step(30);  // frames 160-189
  expectSquareMiddle(harness, squareOf(163), kInk, 2, "the square of frame 163, fading off again");
}

TEST(TrailsExample, CWipesThePathAtOnceLeavingOnlyTheNewestSquare) {
  SketchHarness harness;
  harness.start<TrailsApp>();
  harness.step(60);
  harness.pressKey('c');
  harness.step();  // frame 60
  const Spot now = squareOf(60);
  expectSquareMiddle(harness, now, kInk, 2, "the square of frame 60");
  // Everything beyond that square (with a pixel of margin) is background.
  const int half = kSide / 2 + 2;
  const int left = now.x - half, right = now.x + half, top = now.y - half, bottom = now.y + half;
  const struct {
    const char* name;
    int x, y, w, h;
  } regions[] = {
      {"above", 0, 0, 500, top},
      {"below", 0, bottom, 500, 500 - bottom},
      {"left", 0, top, left, bottom - top},
      {"right", right, top, 500 - right, bottom - top},
  };
  for (const auto& region : regions) {
    const auto check = harness.checkRect(region.x, region.y, region.w, region.h, kBackground);
    EXPECT_TRUE(check) << region.name << " the newest square: " << check;
  }
}

TEST(TrailsExample, EscapeEndsTheRunAndNotTheProcess) {
  example_test::expectEscapeEndsTheRunAndNotTheProcess<TrailsApp>();
}

}  // namespace
