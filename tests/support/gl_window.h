#pragma once
// Shared by the gl tier: the process's one window and pixel read-back.

#include <GL/gl.h>

#include <array>

#include "easel.h"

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

}  // namespace easel_test
