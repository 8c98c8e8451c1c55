#pragma once
// What the examples' tests share: the ending on Escape, and measures taken
// across a row of a picture.

#include <gtest/gtest.h>

#include <easel/testing.h>

#include <string>

namespace example_test {

using easel::testing::HarnessOptions;
using easel::testing::Picture;
using easel::testing::Rgba;
using easel::testing::SketchEnded;
using easel::testing::SketchHarness;

// Escape, pressed a few frames in, ends the run through the kit with status
// 0 and leaves the process going: the window serves a second run of the same
// example, which draws.
template <class App>
void expectEscapeEndsTheRunAndNotTheProcess() {
  {
    SketchHarness harness;
    harness.start<App>();
    ASSERT_EQ(harness.step(4), 4);
    harness.pressKey(OF_KEY_ESC);
    EXPECT_TRUE(harness.ended());
    EXPECT_FALSE(harness.running());
    EXPECT_EQ(harness.endReport(), "the sketch ended with status 0");
    EXPECT_EQ(ofGetActiveApp(), nullptr) << "the application outlived the end of its run";
    EXPECT_THROW(harness.step(), SketchEnded);
    EXPECT_EQ(harness.finish(), 0);
  }
  SketchHarness again;
  again.start<App>();
  EXPECT_EQ(again.step(2), 2);
  EXPECT_EQ(again.picture().width(), 500);
  EXPECT_EQ(again.picture().height(), 500);
  EXPECT_EQ(again.finish(), 0);
}

// How many pixels' worth of `colour` lie over `background` along row y from
// x0 to x1 inclusive, on the channel where the two differ most: a line of
// width w crossed at right angles gives about w, smoothed or not.
inline double inkAcrossRow(const Picture& picture, int y, int x0, int x1, Rgba background, Rgba colour) {
  const int dr = colour.r - background.r, dg = colour.g - background.g, db = colour.b - background.b;
  const auto magnitude = [](int d) { return d < 0 ? -d : d; };
  int channel = 0;
  if (magnitude(dg) > magnitude(dr)) channel = 1;
  if (magnitude(db) > magnitude(channel == 0 ? dr : dg)) channel = 2;
  const int span = channel == 0 ? dr : channel == 1 ? dg : db;
  double ink = 0.0;
  for (int x = x0; x <= x1; ++x) {
    const Rgba p = picture.at(x, y);
    const int value = channel == 0 ? p.r - background.r : channel == 1 ? p.g - background.g : p.b - background.b;
    ink += static_cast<double>(value) / span;
  }
  return ink;
}

// The first x from x0 on in row y whose pixel is within `tolerance` of
// `colour`, or -1.
inline int firstInRow(const Picture& picture, int y, int x0, Rgba colour, int tolerance = 0) {
  for (int x = x0; x < picture.width(); ++x) {
    if (picture.checkPixel(x, y, colour, tolerance)) return x;
  }
  return -1;
}

}  // namespace example_test
