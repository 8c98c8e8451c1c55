// styles: a helper that draws in a style of its own brackets its changes
// with ofSaveStyle and ofRestoreStyle, and its caller's style comes back
// untouched. A whole style is also a value: ofCaptureStyle takes the current
// one, ofApplyStyle puts one in force.
// Three badges, each drawn filled, centred and in its own colour, sit between
// two frames drawn in the application's style (outlined, placed by the
// corner): the inner frame, drawn after the badge, only looks like the outer
// one because the badge's style was undone.
// Keys: Space switches between two frame styles, Escape quit.
#include <easel/easel.h>

class StylesApp : public ofBaseApp {
 public:
  void setup() override {
    ofSetSwapSync(true);  // a frame per display refresh, where the display can say when
    ofSetBackground(40, 40, 48);
    // Two frame styles, made with the ordinary setters and kept as values.
    ofSetOutlined();
    ofSetRectAnchor(OF_ANCHOR_CORNER);
    ofSetStrokeWidth(2.0f);
    ofSetDrawColor(230, 230, 230);
    thin = ofCaptureStyle();
    ofSetStrokeWidth(8.0f);
    ofSetDrawColor(255, 210, 0);
    bold = ofCaptureStyle();
  }

  void draw() override {
    // Every frame starts from a known style, whatever the last one left.
    ofApplyStyle(useBold ? bold : thin);
    for (int i = 0; i < 3; ++i) {
      const float left = 40.0f + 150.0f * i;
      ofDrawRect(left, 160.0f, 120.0f, 180.0f);
      drawBadge(left + 60.0f, 250.0f, badgeColours[i]);
      ofDrawRect(left + 15.0f, 175.0f, 90.0f, 150.0f);
    }
  }

  void onKeyDown(int key) override {
    if (key == ' ') useBold = !useBold;
  }

 private:
  // Saves nest (up to 32 deep), so a helper like this may call others that
  // do the same.
  static void drawBadge(float x, float y, int rgb) {
    ofSaveStyle();
    ofSetFilled();
    ofSetRectAnchor(OF_ANCHOR_CENTER);
    ofSetDrawColorHex(rgb);
    ofDrawRect(x, y, 50.0f, 50.0f);
    ofRestoreStyle();
  }

  static constexpr int badgeColours[3] = {0xE63946, 0x2A9D8F, 0x4361EE};

  ofStyle thin;  // light grey outlines, 2 pixels wide
  ofStyle bold;  // yellow outlines, 8 pixels wide
  bool useBold = false;
};

// Tests include this file with EASEL_EXAMPLE_NO_MAIN defined and run the
// application class in a window of their own.
#ifndef EASEL_EXAMPLE_NO_MAIN
int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new StylesApp());  // the kit owns the application from here on
  return 0;
}
#endif
