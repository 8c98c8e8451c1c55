// trails: with auto-clear off the kit never erases a frame, so whatever is
// drawn stays. A square circles the pointer (the window's centre until the
// pointer moves) and its path builds up; with fading on, a faint coat of
// background over every frame turns the path into a trail that dies away.
// Keys: Space fading on/off, C clear, Escape quit.
#include <easel/easel.h>

#include <cmath>

class TrailsApp : public ofBaseApp {
 public:
  void setup() override {
    // The square moves and the trail fades by the frame, so hold frames
    // steady: one per display refresh where the display can say when, and
    // never more than 60 a second where it cannot.
    ofSetSwapSync(true);
    ofSetTargetRate(60);
    // The kit still clears the first three frames, and the three after every
    // resize, since the window system may show stale pixels then: the path
    // starts on a clean window, and a resize wipes it.
    ofSetAutoClear(false);
    ofSetBackground(background.r, background.g, background.b);
    ofEnableAlphaMix();  // the coat is nearly transparent
    ofSetRectAnchor(OF_ANCHOR_CENTER);
    centreX = ofWindowWidth() / 2.0f;
    centreY = ofWindowHeight() / 2.0f;
  }

  void update() override { angle += step; }

  void draw() override {
    if (fading) {
      // Each coat moves old pixels 8% of the way to the background. Channels
      // are 8-bit, so the last steps round away and a faint ghost stays
      // until C clears it.
      const float w = ofWindowWidth(), h = ofWindowHeight();
      ofSetDrawColor(background.r, background.g, background.b, 20);
      ofDrawRect(w / 2.0f, h / 2.0f, w, h);
    }
    ofSetDrawColor(ink.r, ink.g, ink.b);
    ofDrawRect(centreX + radius * std::cos(angle), centreY + radius * std::sin(angle), 16.0f, 16.0f);
  }

  void onMouseMove(int x, int y) override {
    centreX = static_cast<float>(x);
    centreY = static_cast<float>(y);
  }

  void onKeyDown(int key) override {
    if (key == ' ') fading = !fading;
    // With auto-clear off, setting the background clears the window at once.
    if (key == 'c' || key == 'C') ofSetBackground(background.r, background.g, background.b);
  }

 private:
  struct Rgb {
    int r, g, b;  // 0-255
  };
  static constexpr Rgb background = {16, 16, 32};
  static constexpr Rgb ink = {255, 170, 40};
  static constexpr float radius = 120.0f;  // pixels
  static constexpr float step = 0.05f;     // radians per frame: 6 pixels, less than the square

  float centreX = 0.0f;  // centre of the circle, window pixels
  float centreY = 0.0f;
  float angle = 0.0f;    // radians, clockwise on screen since y points down
  bool fading = false;
};

// Tests include this file with EASEL_EXAMPLE_NO_MAIN defined and run the
// application class in a window of their own.
#ifndef EASEL_EXAMPLE_NO_MAIN
int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new TrailsApp());  // the kit owns the application from here on
  return 0;
}
#endif
