// screen: the border and the centred square follow the window's size, F goes
// full screen and back, W back to a window, the caption tells size, mode and
// pointer, and H hides the pointer and draws a marker where it is.
#include <GL/freeglut.h>

#include <chrono>
#include <string>

#include "example_checks.h"
#include "examples/screen.cpp"

namespace {

using example_test::Picture;
using example_test::Rgba;
using example_test::SketchHarness;

// The four colours differ from one another, so a count or rectangle check for one of them cannot
// be satisfied by pixels of another shape.
constexpr Rgba kBackground{20, 60, 90, 255};
constexpr Rgba kBorder{255, 255, 255, 255};
constexpr Rgba kSquare{250, 200, 60, 255};
constexpr Rgba kMarker{255, 80, 80, 255};
constexpr int kBorderWidth = 6;  // pixels, along every edge
constexpr int kMarkerSide = 12;

// For example, (320, 200, false, true) gives "screen: 320 x 200, window, pointer hidden". The
// match is on the whole text, so spacing and commas count too.
std::string expectedCaption(int width, int height, bool full, bool hidden) {
  return "screen: " + std::to_string(width) + " x " + std::to_string(height) + ", " +
         (full ? "full screen" : "window") + ", pointer " + (hidden ? "hidden" : "shown");
}

// Steps until a frame has been drawn at that size: a change of screen mode
// is carried out by the next frame, and the X server reports the new size
// some frames after. Gives up after 10 seconds.
bool stepUntilSize(SketchHarness& harness, int width, int height) {
  // The limit is on time and not on frames, because the number of frames before the new size
  // arrives is not fixed. The steady clock keeps a change of the system time from stretching or
  // cutting it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // A step that does not report one frame ends the wait at once, instead of looping until the
    // deadline.
    if (harness.step() != 1) return false;
    // Compares the drawn picture and not the window's reported size, so a caller can check that
    // same picture as soon as this returns true.
    if (harness.picture().width() == width && harness.picture().height() == height) return true;
  }
  return false;
}

// Counts exact matches alone: a blended or slightly different pixel adds nothing. Together with a
// checkRect of the same area it shows that the colour appears nowhere else.
long long pixelsOf(const Picture& picture, Rgba colour) {
  long long count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += picture.at(x, y) == colour ? 1 : 0;
  }
  return count;
}

// Each corner's outer 4 by 4 pixels are left unchecked. The border is a wide
// line loop, and GL leaves its corners to the driver: wide segments get no
// joins, so the outer half-width square (3 by 3) of a corner may stay empty,
// and where a segment's last pixel falls is allowed to differ by one. So
// llvmpipe leaves the 3 by 3 square, and softpipe also two or three pixels
// beside it; nothing else of the border may differ.
constexpr int kUncheckedCorner = kBorderWidth / 2 + 1;

// The border lies on the picture's edges, 6 wide (the corners aside, as
// above), with background just inside; the square, a third of each side,
// sits in the middle.
void expectBorderAndSquare(const Picture& picture, int width, int height) {
  ASSERT_EQ(picture.width(), width);
  ASSERT_EQ(picture.height(), height);
  const int w = width, h = height, b = kBorderWidth, c = kUncheckedCorner;
  const struct {
    const char* name;
    int x, y, w, h;
  } edges[] = {
      {"top", c, 0, w - 2 * c, b},
      {"bottom", c, h - b, w - 2 * c, b},
      {"left", 0, c, b, h - 2 * c},
      {"right", w - b, c, b, h - 2 * c},
  };
  for (const auto& edge : edges) {
    const auto check = picture.checkRect(edge.x, edge.y, edge.w, edge.h, kBorder);
    EXPECT_TRUE(check) << "the border's " << edge.name << " edge: " << check;
  }
  const auto insideBorder = picture.checkRect(b, b, w / 3 - b - 2, h / 3 - b - 2, kBackground);
  EXPECT_TRUE(insideBorder) << "inside the border: " << insideBorder;
  const int left = w / 3 + 1, top = h / 3 + 1, right = (2 * w) / 3 - 1, bottom = (2 * h) / 3 - 1;
  const auto square = picture.checkRect(left, top, right - left, bottom - top, kSquare);
  EXPECT_TRUE(square) << "the centred square: " << square;
  const auto besideSquare = picture.checkRect(right + 2, top, w - b - right - 3, bottom - top, kBackground);
  EXPECT_TRUE(besideSquare) << "right of the square: " << besideSquare;
}

TEST(ScreenExample, TheBorderTheSquareAndTheCaptionFollowTheWindowsSize) {
  SketchHarness harness;
  harness.start<ScreenApp>();
  harness.step();
  {
    SCOPED_TRACE("500 x 500, as opened");
    expectBorderAndSquare(harness.picture(), 500, 500);
    EXPECT_EQ(harness.title(), expectedCaption(500, 500, false, false));
  }
  const int sizes[][2] = {{320, 200}, {240, 420}, {640, 480}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
    harness.resize(size[0], size[1]);
    harness.step();
    expectBorderAndSquare(harness.picture(), size[0], size[1]);
    EXPECT_EQ(harness.title(), expectedCaption(size[0], size[1], false, false));
  }
}

TEST(ScreenExample, FGoesFullScreenAndBackAndWReturnsToAWindow) {
  SketchHarness harness;
  harness.start<ScreenApp>();
  harness.step();
  const int screenWidth = ofDisplayWidth(), screenHeight = ofDisplayHeight();
  ASSERT_GT(screenWidth * screenHeight, 500 * 500) << "the screen is no larger than the window";

  const struct {
    char key;
    bool full;
  } presses[] = {{'f', true}, {'F', false}, {'f', true}, {'w', false}};
  for (const auto& press : presses) {
    SCOPED_TRACE(std::string("after ") + press.key);
    harness.pressKey(press.key);
    EXPECT_EQ(ofGetScreenMode(), press.full ? OF_SCREEN_FULL : OF_SCREEN_WINDOW);
    const int width = press.full ? screenWidth : 500, height = press.full ? screenHeight : 500;
    ASSERT_TRUE(stepUntilSize(harness, width, height))
        << "no frame at " << width << " x " << height << " within 10 s; the window is " << ofWindowWidth() << " x "
        << ofWindowHeight();
    EXPECT_EQ(glutGet(GLUT_FULL_SCREEN), press.full ? 1 : 0);
    expectBorderAndSquare(harness.picture(), width, height);
    EXPECT_EQ(harness.title(), expectedCaption(width, height, press.full, false));
  }
  // W in a window does nothing.
  harness.pressKey('w');
  harness.step(10);
  EXPECT_EQ(ofGetScreenMode(), OF_SCREEN_WINDOW);
  EXPECT_EQ(glutGet(GLUT_FULL_SCREEN), 0);
  expectBorderAndSquare(harness.picture(), 500, 500);
}

TEST(ScreenExample, HHidesThePointerAndDrawsAMarkerWhereItIsUntilHShowsItAgain) {
  SketchHarness harness;
  harness.start<ScreenApp>();
  harness.step();
  harness.movePointer(120, 380);
  harness.step();
  EXPECT_EQ(pixelsOf(harness.picture(), kMarker), 0) << "a marker while the pointer is shown";
  EXPECT_NE(glutGet(GLUT_WINDOW_CURSOR), GLUT_CURSOR_NONE);

  harness.pressKey('h');
  EXPECT_EQ(glutGet(GLUT_WINDOW_CURSOR), GLUT_CURSOR_NONE);
  EXPECT_EQ(harness.title(), expectedCaption(500, 500, false, true));
  harness.step();
  const int half = kMarkerSide / 2;
  const auto first = harness.checkRect(120 - half, 380 - half, kMarkerSide, kMarkerSide, kMarker);
  EXPECT_TRUE(first) << "the marker at the pointer: " << first;
  EXPECT_EQ(pixelsOf(harness.picture(), kMarker), kMarkerSide * kMarkerSide);

  harness.movePointer(300, 90);
  harness.step();
  const auto moved = harness.checkRect(300 - half, 90 - half, kMarkerSide, kMarkerSide, kMarker);
  EXPECT_TRUE(moved) << "the marker after the pointer moved: " << moved;
  EXPECT_EQ(pixelsOf(harness.picture(), kMarker), kMarkerSide * kMarkerSide);
  // Over the square too, drawn after it.
  harness.movePointer(250, 250);
  harness.step();
  const auto overSquare = harness.checkRect(250 - half, 250 - half, kMarkerSide, kMarkerSide, kMarker);
  EXPECT_TRUE(overSquare) << "the marker over the square: " << overSquare;

  harness.pressKey('H');
  EXPECT_EQ(glutGet(GLUT_WINDOW_CURSOR), GLUT_CURSOR_LEFT_ARROW);
  EXPECT_EQ(harness.title(), expectedCaption(500, 500, false, false));
  harness.step();
  EXPECT_EQ(pixelsOf(harness.picture(), kMarker), 0) << "the marker stayed with the pointer shown again";
}

TEST(ScreenExample, EscapeEndsTheRunAndNotTheProcess) {
  example_test::expectEscapeEndsTheRunAndNotTheProcess<ScreenApp>();
}

TEST(ScreenExample, EscapeInFullScreenEndsTheRunAndTheNextRunHasAWindowAgain) {
  {
    SketchHarness harness;
    harness.start<ScreenApp>();
    harness.step();
    harness.pressKey('f');
    ASSERT_TRUE(stepUntilSize(harness, ofDisplayWidth(), ofDisplayHeight()));
    harness.pressKey(OF_KEY_ESC);
    EXPECT_EQ(harness.endReport(), "the sketch ended with status 0");
    EXPECT_EQ(harness.finish(), 0);
  }
  SketchHarness next;
  next.start<ScreenApp>();
  next.step();
  EXPECT_EQ(glutGet(GLUT_FULL_SCREEN), 0);
  expectBorderAndSquare(next.picture(), 500, 500);
  EXPECT_EQ(next.title(), expectedCaption(500, 500, false, false));
}

}  // namespace
