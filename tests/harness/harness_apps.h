#pragma once
// Sketches the harness's own tests run, written against the public headers
// only, as a user's would be.

#include <easel/testing.h>

#include <vector>

namespace harness_test {

using easel::testing::Rgba;

constexpr Rgba kBackground{30, 30, 30, 255};
constexpr int kCornerSide = 10;  // pixels
// Top-left, top-right, bottom-left, bottom-right.
constexpr Rgba kCornerColours[4] = {{220, 40, 40, 255}, {40, 200, 60, 255}, {50, 70, 230, 255}, {240, 220, 50, 255}};

// Paints a distinct square into each corner of the window, whatever its size.
class CornerApp : public ofBaseApp {
 public:
  explicit CornerApp(bool autoClear = true) : autoClear(autoClear) {}
  void setup() override {
    ofSetBackground(kBackground.r, kBackground.g, kBackground.b);
    ofSetAutoClear(autoClear);
  }
  void draw() override {
    const float right = static_cast<float>(ofWindowWidth() - kCornerSide);
    const float bottom = static_cast<float>(ofWindowHeight() - kCornerSide);
    const float places[4][2] = {{0.0f, 0.0f}, {right, 0.0f}, {0.0f, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
      ofSetDrawColor(kCornerColours[i].r, kCornerColours[i].g, kCornerColours[i].b);
      ofDrawRect(places[i][0], places[i][1], static_cast<float>(kCornerSide), static_cast<float>(kCornerSide));
    }
  }

 private:
  bool autoClear;
};

// Random squares in random colours, new ones every frame.
class RandomSquaresApp : public ofBaseApp {
 public:
  void setup() override { ofSetBackground(kBackground.r, kBackground.g, kBackground.b); }
  void draw() override {
    for (int i = 0; i < 12; ++i) {
      ofSetDrawColor(static_cast<int>(ofRandomRange(0.0f, 256.0f)), static_cast<int>(ofRandomRange(0.0f, 256.0f)),
                     static_cast<int>(ofRandomRange(0.0f, 256.0f)));
      ofDrawRect(ofRandomX(), ofRandomY(), 30.0f, 30.0f);
    }
  }
};

}  // namespace harness_test
