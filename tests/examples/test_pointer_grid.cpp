// pointer_grid: the filled square sits in the pointer's cell, outlines swell,
// brighten and thicken towards the pointer, Up and Down set their width, and
// S turns their smoothing off and on.
#include <set>
#include <string>
#include <vector>

#include "example_checks.h"
#include "examples/pointer_grid.cpp"

namespace {

using example_test::inkAcrossRow;
using example_test::Picture;
using example_test::Rgba;
using example_test::SketchHarness;

constexpr Rgba kBackground{24, 26, 32, 255};
constexpr Rgba kRest{60, 80, 140, 255};  // outlines far from the pointer
constexpr Rgba kHot{255, 120, 60, 255};  // the filled square
constexpr int kCell = 50;                // pixels
constexpr int kFilledSide = 40;          // pixels

long long pixelsOf(const Picture& picture, Rgba colour) {
  long long count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += picture.at(x, y) == colour ? 1 : 0;
  }
  return count;
}

std::size_t coloursIn(const Picture& picture) {
  std::set<int> seen;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Rgba p = picture.at(x, y);
      seen.insert(p.r << 16 | p.g << 8 | p.b);
    }
  }
  return seen.size();
}

// The filled square of cell (column, row) and nowhere else: filled shapes are
// never smoothed, so its colour is exact and its pixels can be counted.
void expectFilledCell(const SketchHarness& harness, int column, int row) {
  const int left = column * kCell + (kCell - kFilledSide) / 2, top = row * kCell + (kCell - kFilledSide) / 2;
  const auto square = harness.checkRect(left, top, kFilledSide, kFilledSide, kHot);
  EXPECT_TRUE(square) << square;
  EXPECT_EQ(pixelsOf(harness.picture(), kHot), kFilledSide * kFilledSide) << "filled pixels outside that cell";
}

TEST(PointerGridExample, TheFilledSquareSitsInThePointersCellAndMovesWithIt) {
  SketchHarness harness;
  harness.start<PointerGridApp>();
  harness.step();
  {
    SCOPED_TRACE("before the pointer first moves: cell (0, 0)");
    expectFilledCell(harness, 0, 0);
  }
  const struct {
    const char* name;
    int x, y;
    bool drag;  // only a held button takes the pointer beyond the window
    int column, row;
  } moves[] = {
      {"the middle of a cell", 275, 375, false, 5, 7},
      {"a cell's first pixel", 100, 50, false, 2, 1},
      {"a cell's last pixel", 149, 99, false, 2, 1},
      {"the top-right corner", 499, 0, false, 9, 0},
      {"beyond the bottom-left, dragged", -40, 620, true, 0, 9},
      {"beyond the top-right, dragged", 900, -3, true, 9, 0},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.name);
    if (move.drag) {
      harness.dragPointer(move.x, move.y);
    } else {
      harness.movePointer(move.x, move.y);
    }
    harness.step();
    expectFilledCell(harness, move.column, move.row);
  }
  // The cell first filled is an outline again: its middle shows the background.
  const auto middle = harness.checkRect(20, 20, 10, 10, kBackground);
  EXPECT_TRUE(middle) << middle;
}

TEST(PointerGridExample, OutlinesSwellBrightenAndThickenTowardsThePointer) {
  SketchHarness harness;
  harness.start<PointerGridApp>();
  harness.step();
  harness.movePointer(275, 375);  // the middle of cell (5, 7)
  harness.step();
  const Picture& picture = harness.picture();

  // Cell (9, 9), 224 pixels away, is at rest: a 12-pixel square, 2 wide, in
  // the rest colour. Its right edge is centred 6 pixels right of its middle.
  const double farInk = inkAcrossRow(picture, 475, 476, 490, kBackground, kRest);
  EXPECT_NEAR(farInk, 2.0, 0.35);
  EXPECT_TRUE(picture.checkPixel(481, 475, kRest, 2)) << picture.checkPixel(481, 475, kRest, 2);
  EXPECT_TRUE(picture.checkRect(482, 470, 8, 10, kBackground)) << "the far square reaches beyond 6 pixels";

  // Cell (6, 7), 50 pixels away, is three quarters of the way to the pointer's
  // look: 33 pixels wide (right edge centred 16.5 right of its middle at
  // 325), outlines 5 wide, in a colour three quarters from rest to lit.
  const Rgba near{150, 185, 226, 255};
  const double nearInk = inkAcrossRow(picture, 375, 330, 349, kBackground, near);
  EXPECT_NEAR(nearInk, 5.0, 0.5);
  EXPECT_TRUE(picture.checkPixel(341, 375, near, 3)) << picture.checkPixel(341, 375, near, 3);
  const auto inside = picture.checkRect(314, 364, 22, 22, kBackground);
  EXPECT_TRUE(inside) << "the near square's inside: " << inside;
}

TEST(PointerGridExample, UpAndDownSetTheOutlineWidthFromOneToSix) {
  SketchHarness harness;
  harness.start<PointerGridApp>();
  harness.step();
  // The pointer stays at (0, 0): cell (9, 9) is at rest, its outlines the
  // width chosen. Its right edge is centred at x = 481.
  const struct {
    const char* keys;
    std::vector<int> press;
    double width;
  } cases[] = {
      {"none", {}, 2.0},
      {"Up", {OF_KEY_UP}, 3.0},
      {"Up", {OF_KEY_UP}, 4.0},
      {"Up five times, held at 6", std::vector<int>(5, OF_KEY_UP), 6.0},
      {"Down", {OF_KEY_DOWN}, 5.0},
      {"Down nine times, held at 1", std::vector<int>(9, OF_KEY_DOWN), 1.0},
      {"Up", {OF_KEY_UP}, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("after ") + c.keys);
    for (int key : c.press) harness.pressKey(key);
    harness.step();
    EXPECT_NEAR(inkAcrossRow(harness.picture(), 475, 476, 492, kBackground, kRest), c.width, 0.35);
  }
}

TEST(PointerGridExample, SmoothedOutlinesBlendIntoTheBackgroundUntilSTurnsSmoothingOff) {
  SketchHarness harness;
  harness.start<PointerGridApp>();
  harness.step();
  // Off any cell's middle, so that the swollen squares' edges fall between pixels.
  harness.movePointer(260, 240);
  // Without blending every pixel is a colour the sketch gave: at most one per
  // square, the filled square's and the background.
  const std::size_t given = 10 * 10 + 2;
  const struct {
    int key;  // pressed before the frame; 0 for none
    bool smooth;
  } frames[] = {{0, true}, {'s', false}, {'S', true}, {'S', false}};
  for (const auto& frame : frames) {
    SCOPED_TRACE(std::string("smoothing ") + (frame.smooth ? "on" : "off") + " after key " +
                 (frame.key == 0 ? std::string("none") : std::string(1, static_cast<char>(frame.key))));
    if (frame.key != 0) harness.pressKey(frame.key);
    harness.step();
    const std::size_t colours = coloursIn(harness.picture());
    if (frame.smooth) {
      EXPECT_GT(colours, given) << "no outline edge is blended";
    } else {
      EXPECT_LE(colours, given) << "outline edges are still blended";
    }
    // Filled shapes are never smoothed, either way.
    EXPECT_EQ(pixelsOf(harness.picture(), kHot), kFilledSide * kFilledSide);
  }
}

TEST(PointerGridExample, EscapeEndsTheRunAndNotTheProcess) {
  example_test::expectEscapeEndsTheRunAndNotTheProcess<PointerGridApp>();
}

}  // namespace
