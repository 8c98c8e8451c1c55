// frame_rate: a target frame rate, and the measured rate written to the log
// once a second, e.g. "OF_NOTICE: target 30 fps, estimate 29.8 fps".
// The square steps the same distance every frame, so its speed shows the
// rate; the bar is the estimate last logged and the notch is the target, at
// 3 pixels per frame a second.
// Keys: Up/Down target 10 fps higher/lower, 0 pacing off (as fast as the
// machine goes), Escape quit.
#include <easel/easel.h>

#include <algorithm>

class FrameRateApp : public ofBaseApp {
 public:
  void setup() override {
    ofSetLogThreshold(OF_NOTICE);  // notices sit below the starting threshold, warnings
    // Vertical sync would hold the rate to the display's whatever the target.
    ofSetSwapSync(false);
    ofSetTargetRate(target);
    ofSetBackground(18, 18, 18);
  }

  void update() override {
    squareX += 4.0f;  // pixels per frame
    if (squareX > ofWindowWidth()) squareX = 0.0f;
    // The estimate moves with every frame; written once a second it can be read.
    const int second = ofMillisSinceStart() / 1000;
    if (second != loggedSecond) {
      loggedSecond = second;
      logged = ofGetFpsEstimate();
      if (target > 0) {
        ofWriteLog(OF_NOTICE, "target %d fps, estimate %.1f fps", target, logged);
      } else {
        ofWriteLog(OF_NOTICE, "pacing off, estimate %.1f fps", logged);
      }
    }
  }

  void draw() override {
    ofSetFilled();
    ofSetRectAnchor(OF_ANCHOR_CORNER);
    ofSetDrawColor(90, 200, 250);
    ofDrawRect(squareX, 150.0f, 20.0f, 20.0f);

    const float width = ofWindowWidth() - 40.0f;  // the track, 20 pixels in from each side
    ofSetDrawColor(60, 60, 60);
    ofDrawRect(20.0f, 300.0f, width, 30.0f);
    ofSetDrawColor(120, 220, 90);
    ofDrawRect(20.0f, 300.0f, std::min(logged * scale, width), 30.0f);
    if (target > 0) {
      ofSetDrawColor(255, 90, 90);
      ofDrawRect(20.0f + std::min(target * scale, width) - 2.0f, 290.0f, 4.0f, 50.0f);
    }
  }

  void onKeyDown(int key) override {
    if (key == OF_KEY_UP) target = std::min(target + 10, 120);
    if (key == OF_KEY_DOWN) target = std::max(target - 10, 10);
    if (key == '0') target = 0;
    // 0 turns pacing off; any other rate also restarts the estimate there.
    if (key == OF_KEY_UP || key == OF_KEY_DOWN || key == '0') ofSetTargetRate(target);
  }

 private:
  static constexpr float scale = 3.0f;  // bar pixels per frame a second

  int target = 30;         // frames per second; 0 while pacing is off
  int loggedSecond = 0;    // whole seconds since the start at the last log line
  float logged = 0.0f;     // the estimate written then, frames per second
  float squareX = 0.0f;    // window pixels
};

// Tests include this file with EASEL_EXAMPLE_NO_MAIN defined and run the
// application class in a window of their own.
#ifndef EASEL_EXAMPLE_NO_MAIN
int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new FrameRateApp());  // the kit owns the application from here on
  return 0;
}
#endif
