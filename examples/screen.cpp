// screen: full screen and back, the window's caption, and the pointer.
// The caption tells the size, the mode and whether the pointer is shown; the
// border and the centred square follow the window's size. While the pointer
// is hidden the sketch draws a marker of its own where it is.
// Keys: F full screen on/off, W back to a window, H hide/show the pointer,
// Escape quit.
#include <easel/easel.h>

#include <cstdio>

class ScreenApp : public ofBaseApp {
 public:
  void setup() override {
    ofSetSwapSync(true);  // a frame per display refresh, where the display can say when
    ofSetBackground(20, 60, 90);
    writeCaption();
  }

  void draw() override {
    const float w = ofWindowWidth(), h = ofWindowHeight();
    ofSetRectAnchor(OF_ANCHOR_CORNER);
    ofSetOutlined();
    ofSetStrokeWidth(6.0f);
    ofSetDrawColor(255, 255, 255);
    ofDrawRect(3.0f, 3.0f, w - 6.0f, h - 6.0f);  // a line 6 wide centred 3 pixels in: on the edge

    ofSetRectAnchor(OF_ANCHOR_CENTER);
    ofSetFilled();
    ofSetDrawColor(250, 200, 60);
    ofDrawRect(w / 2.0f, h / 2.0f, w / 3.0f, h / 3.0f);

    if (pointerHidden) {
      ofSetDrawColor(255, 80, 80);
      ofDrawRect(mouseX, mouseY, 12.0f, 12.0f);
    }
  }

  // Going full screen and back both arrive here once the window has its new
  // size, which is when the caption can tell it.
  void onResize(int, int) override { writeCaption(); }

  void onKeyDown(int key) override {
    // Both take effect at the next frame.
    if (key == 'f' || key == 'F') ofFlipFullScreen();
    if (key == 'w' || key == 'W') ofChooseFullScreen(false);  // nothing if already a window
    if (key == 'h' || key == 'H') {
      pointerHidden = !pointerHidden;
      if (pointerHidden) {
        ofHidePointer();
      } else {
        ofShowPointer();
      }
      writeCaption();
    }
  }

 private:
  void writeCaption() {
    char caption[100];
    std::snprintf(caption, sizeof caption, "screen: %d x %d, %s, pointer %s", ofWindowWidth(), ofWindowHeight(),
                  ofGetScreenMode() == OF_SCREEN_FULL ? "full screen" : "window", pointerHidden ? "hidden" : "shown");
    ofSetCaption(caption);
  }

  bool pointerHidden = false;
};

// Tests include this file with EASEL_EXAMPLE_NO_MAIN defined and run the
// application class in a window of their own.
#ifndef EASEL_EXAMPLE_NO_MAIN
int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new ScreenApp());  // the kit owns the application from here on
  return 0;
}
#endif
