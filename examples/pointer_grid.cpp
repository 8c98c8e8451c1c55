// pointer_grid: a 10 by 10 grid of outlined squares that swell, brighten and
// thicken towards the pointer; the square under the pointer is filled.
// Outlines take their width from ofSetStrokeWidth and are antialiased while
// smoothing is on; filled shapes are never smoothed.
// Keys: S smoothing on/off, Up/Down thicker/thinner outlines, Escape quit.
#include <easel/easel.h>

#include <algorithm>
#include <cmath>

class PointerGridApp : public ofBaseApp {
 public:
  void setup() override {
    ofSetSwapSync(true);  // a frame per display refresh, where the display can say when
    ofSetBackground(24, 26, 32);
    ofSetRectAnchor(OF_ANCHOR_CENTER);  // each square is placed by its cell's centre
    ofSmoothOn();
  }

  void draw() override {
    // The style stays as the last frame left it, so set what this one needs.
    ofSetOutlined();
    for (int row = 0; row < cells; ++row) {
      for (int column = 0; column < cells; ++column) {
        const float x = (column + 0.5f) * cellSize, y = (row + 0.5f) * cellSize;
        // 1 on the pointer, falling to 0 at reach pixels away.
        const float t = std::max(0.0f, 1.0f - std::hypot(x - mouseX, y - mouseY) / reach);
        ofSetStrokeWidth(strokeWidth * (1.0f + 2.0f * t));
        ofSetDrawColor(mix(rest.r, lit.r, t), mix(rest.g, lit.g, t), mix(rest.b, lit.b, t));
        ofDrawRect(x, y, 12.0f + 28.0f * t, 12.0f + 28.0f * t);
      }
    }
    // The pointer's own cell; the pointer sits at (0, 0) until it first moves.
    const int column = std::clamp(mouseX / cellSize, 0, cells - 1);
    const int row = std::clamp(mouseY / cellSize, 0, cells - 1);
    ofSetFilled();
    ofSetDrawColor(hot.r, hot.g, hot.b);
    ofDrawRect((column + 0.5f) * cellSize, (row + 0.5f) * cellSize, 40.0f, 40.0f);
  }

  void onKeyDown(int key) override {
    if (key == 's' || key == 'S') {
      smooth = !smooth;
      if (smooth) {
        ofSmoothOn();
      } else {
        ofSmoothOff();
      }
    }
    if (key == OF_KEY_UP) strokeWidth = std::min(strokeWidth + 1.0f, 6.0f);
    if (key == OF_KEY_DOWN) strokeWidth = std::max(strokeWidth - 1.0f, 1.0f);
  }

 private:
  struct Rgb {
    int r, g, b;  // 0-255
  };
  static constexpr Rgb rest = {60, 80, 140};   // outlines far from the pointer
  static constexpr Rgb lit = {180, 220, 255};   // outlines on it
  static constexpr Rgb hot = {255, 120, 60};    // the filled square
  static constexpr int cells = 10;              // per side
  static constexpr int cellSize = 50;           // pixels: the grid fills a 500 by 500 window
  static constexpr float reach = 200.0f;        // pixels from the pointer where squares are at rest

  // A channel from `from` at t = 0 to `to` at t = 1.
  static int mix(int from, int to, float t) { return from + static_cast<int>((to - from) * t); }

  float strokeWidth = 2.0f;  // pixels, far from the pointer; three times that on it
  bool smooth = true;
};

// Tests include this file with EASEL_EXAMPLE_NO_MAIN defined and run the
// application class in a window of their own.
#ifndef EASEL_EXAMPLE_NO_MAIN
int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new PointerGridApp());  // the kit owns the application from here on
  return 0;
}
#endif
