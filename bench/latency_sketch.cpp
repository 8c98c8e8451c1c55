// The kit's side of the pointer latency benchmark: a 20 by 20 square at the
// pointer, on the sketch's grey, paced at 60 frames a second as the new-sketch
// template paces (or unpaced with --unpaced).
//
//   latency_sketch update [--unpaced]   update stores the pointer, draw shows
//                                       the stored place: the shape of the
//                                       template and of most sketches
//   latency_sketch draw [--unpaced]     draw reads the pointer itself
//
// It draws nothing else, so that bench/latency_probe can tell from a few
// pixels whether the picture shows the square at the pointer yet.
#include <cstdio>
#include <cstring>

#include "easel.h"

namespace {

// The colour latency_probe looks for; the same in latency_glut.
constexpr int kSquareR = 240, kSquareG = 180, kSquareB = 40;
constexpr float kSquareSide = 20.0f;  // pixels

class LatencyApp : public ofBaseApp {
 public:
  LatencyApp(bool readInUpdate, bool paced) : readInUpdate(readInUpdate), paced(paced) {}

  void setup() override {
    // No vertical sync: under Xvfb nothing waits for a blank, so the target
    // rate alone paces, as it does for the template's sketches there.
    if (paced) ofSetTargetRate(60);
    ofSetBackground(30, 30, 30);
    ofSetRectAnchor(OF_ANCHOR_CENTER);
  }

  void update() override {
    if (readInUpdate) {
      x = static_cast<float>(mouseX);
      y = static_cast<float>(mouseY);
    }
  }

  void draw() override {
    if (!readInUpdate) {
      x = static_cast<float>(mouseX);
      y = static_cast<float>(mouseY);
    }
    ofSetDrawColor(kSquareR, kSquareG, kSquareB);
    ofDrawRect(x, y, kSquareSide, kSquareSide);
  }

 private:
  const bool readInUpdate;
  const bool paced;
  float x = -100.0f;  // where the square is drawn, window pixels; off the window until the pointer comes
  float y = -100.0f;
};

}  // namespace

int main(int argc, char** argv) {
  bool readInUpdate = true, paced = true, known = argc >= 2;
  if (known) {
    if (std::strcmp(argv[1], "draw") == 0) {
      readInUpdate = false;
    } else if (std::strcmp(argv[1], "update") != 0) {
      known = false;
    }
  }
  for (int i = 2; known && i < argc; ++i) {
    if (std::strcmp(argv[i], "--unpaced") == 0) {
      paced = false;
    } else {
      known = false;
    }
  }
  if (!known) {
    std::fprintf(stderr, "usage: latency_sketch update|draw [--unpaced]\n");
    return 2;
  }
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new LatencyApp(readInUpdate, paced));
  return 0;
}
