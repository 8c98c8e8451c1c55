#pragma once
// Shared by the gl tier: the process's one window and pixel read-back (the
// back buffer through GL, what the window shows through the harness's
// readback).

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "easel.h"
#include "frame/glut_window_driver.h"
#include "frame/platform.h"
#include "graphics/drawing_state_internal.h"
#include "harness/picture.h"
#include "harness/window_picture.h"

namespace easel_test {

constexpr int kWindowSize = 500;

// The process's one window (GLUT cannot be initialised twice), opened by
// runTestsInWindow before any test runs; its context is current.
inline ofAppGlutWindow& glWindow() {
  static ofAppGlutWindow window;
  return window;
}

// RGBA of one pixel of the back buffer, in window coordinates with y downward
// (row 0 at the top), as the pixel projection counts them.
inline std::array<int, 4> backPixel(int x, int y) {
  unsigned char rgba[4] = {0, 0, 0, 0};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, ofWindowHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// A rectangle of the window as the X server shows it. Drawing to the front
// buffer (auto-clear off) cannot be read back with glReadPixels on this Mesa
// path, so the picture is taken from the server.
struct ShownImage {
  int left = 0;  // window pixels of the rectangle's top-left corner
  int top = 0;
  easel::testing::Picture picture;  // empty when the server refused the read

  bool empty() const { return picture.empty(); }
  // RGB at (x, y) in window pixels, y downward, inside the rectangle.
  std::array<int, 3> at(int x, int y) const {
    const easel::testing::Rgba p = picture.at(x - left, y - top);
    return {p.r, p.g, p.b};
  }
};

// Reads a rectangle of the window once the server has caught up with GLUT's
// connection. With finishGl the context's pending GL work is finished first;
// without it only what the program itself flushed or swapped is shown.
inline ShownImage readShownWindow(int left, int top, int width, int height, bool finishGl = true) {
  ShownImage image;
  std::vector<std::uint8_t> rgba;
  if (!easel::testing::xpicture::read(easel::platform::currentWindow(), left, top, width, height, rgba, finishGl)
           .empty()) {
    return image;
  }
  image.left = left;
  image.top = top;
  image.picture = easel::testing::Picture(width, height, std::move(rgba));
  return image;
}

// Call before the drawing to be read. Asks the server to keep the window's
// contents while other windows cover it (parallel test processes all place
// their windows at the same spot), then waits, with a deadline, until the
// window is viewable. False when either failed.
inline bool prepareWindowForReading() {
  const unsigned long window = easel::platform::currentWindow();
  return window != 0 && easel::testing::xpicture::keepContents(window).empty() &&
         easel::testing::xpicture::waitUntilViewable(window, 10.0, nullptr);
}

// The state a display pass leaves before the application draws, whatever
// earlier tests in this process did: back buffer, full viewport, and the
// drawing state of a fresh run.
inline void startFromDrawingDefaults() {
  glDrawBuffer(GL_BACK);
  glViewport(0, 0, ofWindowWidth(), ofWindowHeight());
  easel::resetDrawingState();
}

// installCallbacks also registers the close notification, which freeglut's
// own exit handler calls as main returns; the ending only notes that call
// then, so the test binary's status stands.
inline void installCallbacksKeepingStatus() { glWindow().installCallbacks(); }

// Runs GLUT's event processing (with a redisplay each time, so that the
// display callback keeps coming) until `done` holds or 10 s pass.
template <class Done>
bool pumpUntil(Done done) {
  easel::platform::PauseLimit limit(10.0);
  while (true) {
    glutPostRedisplay();
    easel::glut::pumpEvents();
    if (done()) return true;
    if (limit.spent()) return false;
    limit.pause();
    limit.pause();
  }
}

// The main of a window test binary. Listing the tests (CTest discovery) needs
// no window and may run where leak detection is on. With `firstFrame` the
// callbacks are installed and GLUT delivers the map, the first reshape and
// the first display pass before the tests, as the main loop would.
inline int runTestsInWindow(int argc, char** argv, bool firstFrame) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  ofOpenWindow(&glWindow(), kWindowSize, kWindowSize, OF_SCREEN_WINDOW);
  if (firstFrame) {
    glWindow().installCallbacks();
    easel::glut::pumpUntilFirstFrame();
  }
  return RUN_ALL_TESTS();
}

}  // namespace easel_test
