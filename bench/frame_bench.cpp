// The followers frame through the kit against the same frame written by
// hand: the same easing, the same nine random draws, the same OpenGL calls on
// the same window. The difference is what the kit itself costs per frame.
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "bench_support.h"
#include "easel.h"
#include "sketch/followers.h"

void easel_bench::handProjection(int width, int height) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float halfW = w * 0.5f;
  const float halfH = h * 0.5f;
  const float dist = halfH / std::tan(0.5235988f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60.0, static_cast<double>(w / h), static_cast<double>(dist / 10.0f),
                 static_cast<double>(dist * 10.0f));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(halfW, halfH, dist, halfW, halfH, 0.0, 0.0, 1.0, 0.0);
  glScalef(1.0f, -1.0f, 1.0f);
  glTranslatef(0.0f, -h, 0.0f);
}

namespace {

// The pointer rests at the centre, as if the user had left it there.
constexpr float kPointerX = 250.0f;
constexpr float kPointerY = 250.0f;

int randomChannel() {
  // The kit's range 0..250 from the top 15 bits of rand, truncated.
  const float t = static_cast<float>(std::rand() >> 16) * 250.0f;
  return static_cast<int>(t / 32768.0f);
}

// The sketch as someone would write it straight on GLUT and OpenGL.
class HandFollowers {
 public:
  // Never inlined, so that callgrind can count its instructions beside kitFrame's.
  [[gnu::noinline]] void frame() {
    ease(a, 0.5f);
    ease(b, 0.1f);
    ease(c, 0.05f);

    const float grey = static_cast<float>(30.0 / 255.0);
    glViewport(0, 0, easel_bench::kWindowSize, easel_bench::kWindowSize);
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    easel_bench::handProjection(easel_bench::kWindowSize, easel_bench::kWindowSize);
    square(a, 250);
    square(b, 150);
    square(c, 90);
    glutSwapBuffers();
  }

 private:
  struct Point {
    float x, y;
  };

  static void ease(Point& p, float rate) {
    p.x = rate * kPointerX + (1.0f - rate) * p.x;
    p.y = rate * kPointerY + (1.0f - rate) * p.y;
  }

  void square(const Point& p, int alpha) {
    const int blue = randomChannel();
    const int green = randomChannel();
    const int red = randomChannel();
    glColor4f(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0), static_cast<float>(blue / 255.0),
              static_cast<float>(alpha / 255.0));
    const float x1 = p.x - 10.0f, x2 = p.x + 10.0f, y1 = p.y - 10.0f, y2 = p.y + 10.0f;
    vertices[0] = x1;
    vertices[1] = y1;
    vertices[2] = x2;
    vertices[3] = y1;
    vertices[4] = x2;
    vertices[5] = y2;
    vertices[6] = x1;
    vertices[7] = y2;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  }

  Point a{50.0f, 25.0f}, b{0.0f, 0.0f}, c{0.0f, 0.0f};
  float vertices[8] = {};
};

void BM_FollowersFrame(benchmark::State& state) {
  testApp app;
  app.mouseX = static_cast<int>(kPointerX);
  app.mouseY = static_cast<int>(kPointerY);
  // The sketch's setup turns on the blending that the hand frame relies on too.
  easel_bench::attachApp(&app);
  HandFollowers hand;
  easel_bench::comparePaired(state, easel_bench::kitFrame, [&hand] { hand.frame(); });
  easel_bench::detachApp();
}
BENCHMARK(BM_FollowersFrame);

}  // namespace
