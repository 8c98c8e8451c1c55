#pragma once
// Shared by the gl tier: the process's one window and pixel read-back.

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <array>
#include <chrono>
#include <thread>

#include "easel.h"
#include "frame/platform.h"

namespace easel_test {

constexpr int kWindowSize = 500;

// The window opened before any test ran; its context is current.
ofAppGlutWindow& glWindow();

// RGBA of one pixel of the back buffer, in window coordinates with y downward
// (row 0 at the top), as the pixel projection counts them.
inline std::array<int, 4> backPixel(int x, int y) {
  unsigned char rgba[4] = {0, 0, 0, 0};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, ofWindowHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// installCallbacks also registers the close notification, which freeglut's
// own exit handler calls: returning from main would then start a second exit
// with status 0 and hide a failed test.
inline void installCallbacksKeepingStatus() {
  glWindow().installCallbacks();
  easel::platform::markExitUnderWay();
}

// Runs GLUT's event processing (with a redisplay each time, so that the
// display callback keeps coming) until `done` holds or 10 s pass.
template <class Done>
bool pumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    glutPostRedisplay();
    glutMainLoopEvent();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace easel_test
