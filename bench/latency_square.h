#pragma once
// The picture every hand-written loop of the latency benchmark draws: a 20 by
// 20 square of the colour bench/latency_probe looks for, centred on (x, y), on
// the sketch's grey, in window pixels with y downward. The same OpenGL calls
// for freeglut, GLFW and SDL2, so that their loops differ only in how they
// get their events and when they draw.
#include <GL/gl.h>

namespace latency_square {

constexpr int kSize = 500;  // the window's side, pixels

inline void draw(int x, int y) {
  glViewport(0, 0, kSize, kSize);
  glClearColor(30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, kSize, kSize, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3ub(240, 180, 40);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  glRectf(fx - 10.0f, fy - 10.0f, fx + 10.0f, fy + 10.0f);
}

}  // namespace latency_square
