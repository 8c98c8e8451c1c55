// How the kit's cost per rectangle compares with the bare OpenGL calls as the
// number of rectangles per frame grows: a field of small centre-anchored
// squares, each in its own translucent colour, through the kit and by hand.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "easel.h"

namespace {

struct Square {
  float x, y;  // centre, window pixels
};

// A grid that covers the window whatever the count, so the rasteriser's
// share grows with the count as it would in a real sketch.
std::vector<Square> layOut(int count) {
  std::vector<Square> squares;
  squares.reserve(static_cast<std::size_t>(count));
  int side = 1;
  while (side * side < count) ++side;
  const float step = static_cast<float>(easel_bench::kWindowSize) / static_cast<float>(side);
  for (int i = 0; i < count; ++i) {
    squares.push_back({(static_cast<float>(i % side) + 0.5f) * step, (static_cast<float>(i / side) + 0.5f) * step});
  }
  return squares;
}

// Colour channels that change from square to square and from frame to frame,
// the same integers for both sides.
inline int redOf(int i, int frame) { return (i * 7 + frame) & 255; }
inline int greenOf(int i) { return (i * 13) & 255; }
inline int blueOf(int i, int frame) { return (i * 29 + frame * 3) & 255; }
constexpr int kAlpha = 200;
constexpr float kSide = 6.0f;

class SquareFieldApp : public ofBaseApp {
 public:
  explicit SquareFieldApp(int count) : squares(layOut(count)) {}

  void setup() override {
    ofEnableAlphaMix();
    ofSetBackground(30, 30, 30);
  }
  void update() override { ++frame; }
  void draw() override {
    ofSetFilled();
    ofSetRectAnchor(OF_ANCHOR_CENTER);
    const int n = static_cast<int>(squares.size());
    for (int i = 0; i < n; ++i) {
      ofSetDrawColor(redOf(i, frame), greenOf(i), blueOf(i, frame), kAlpha);
      ofDrawRect(squares[i].x, squares[i].y, kSide, kSide);
    }
  }

 private:
  std::vector<Square> squares;
  int frame = 0;
};

class HandSquareField {
 public:
  explicit HandSquareField(int count) : squares(layOut(count)) {}

  void frame() {
    ++frameNumber;
    const float grey = static_cast<float>(30.0 / 255.0);
    glViewport(0, 0, easel_bench::kWindowSize, easel_bench::kWindowSize);
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    easel_bench::handProjection(easel_bench::kWindowSize, easel_bench::kWindowSize);
    const float half = kSide * 0.5f;
    const int n = static_cast<int>(squares.size());
    for (int i = 0; i < n; ++i) {
      glColor4f(static_cast<float>(redOf(i, frameNumber) / 255.0), static_cast<float>(greenOf(i) / 255.0),
                static_cast<float>(blueOf(i, frameNumber) / 255.0), static_cast<float>(kAlpha / 255.0));
      const Square& s = squares[static_cast<std::size_t>(i)];
      vertices[0] = s.x - half;
      vertices[1] = s.y - half;
      vertices[2] = s.x + half;
      vertices[3] = s.y - half;
      vertices[4] = s.x + half;
      vertices[5] = s.y + half;
      vertices[6] = s.x - half;
      vertices[7] = s.y + half;
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(2, GL_FLOAT, 0, vertices);
      glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    glutSwapBuffers();
  }

 private:
  std::vector<Square> squares;
  int frameNumber = 0;
  float vertices[8] = {};
};

void BM_Squares(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SquareFieldApp app(count);
  easel_bench::attachApp(&app);
  HandSquareField hand(count);
  easel_bench::comparePaired(state, easel_bench::kitFrame, [&hand] { hand.frame(); });
  state.counters["squares"] = count;
  easel_bench::detachApp();
}
// A 30,000-square frame takes about a tenth of a second: give it time for
// several pairs per repetition.
BENCHMARK(BM_Squares)->Arg(300);
BENCHMARK(BM_Squares)->Arg(30000)->MinTime(1.0);

}  // namespace
