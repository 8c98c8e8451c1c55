#pragma once
// What the X server shows of the test window, read through a second X
// connection. Drawing to the front buffer (auto-clear off) cannot be read back
// with glReadPixels on this Mesa path, so the picture is taken from the server.
// Kept free of X11 types: X11's macros break GoogleTest.

#include <array>
#include <vector>

namespace easel_test {

// A rectangle of the window as the server shows it, 8 bits per channel.
struct ShownImage {
  int left = 0;   // window pixels of the rectangle's top-left corner
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // row by row from the top, 3 bytes per pixel

  // (x, y) in window pixels, y downward; must lie inside the rectangle.
  std::array<int, 3> at(int x, int y) const;
};

// Reads a rectangle of the current context's window once the server has
// caught up with GLUT's connection. With finishGl the context's pending GL
// work is finished first; without it only what the program itself flushed or
// swapped is shown, which is how a test sees that a pass flushed. Without a
// window manager the window sits at (-1, -1): row and column 0 are off-screen,
// and the rectangle must lie within the visible part (left and top at least
// 1). An empty image means the server refused the read.
ShownImage readShownWindow(int left, int top, int width, int height, bool finishGl = true);

// Call before the drawing to be read. Asks the server to keep the window's
// contents while other windows cover it (parallel test processes all place
// their windows at the same spot), then waits, with a deadline, until the
// window is viewable: drawing to the front buffer of an unmapped window shows
// nothing. False when the deadline passed first.
bool prepareWindowForReading();

}  // namespace easel_test
