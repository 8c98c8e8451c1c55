// listeners: an object other than the application hears the kit's core
// events itself, with nothing forwarded. Stamps listens to mouse presses
// (a square where each one lands) and to the end of every draw (painting its
// squares over the application's drawing). It adds its listeners in its
// constructor and removes them in its destructor, so no event ever reaches
// an object that is gone.
// Click to stamp. Space destroys the Stamps object: its squares go with it
// and clicks are no longer heard. Space again makes a fresh one.
// Keys: Space stamps on/off, Escape quit.
#include <easel/easel.h>

#include <memory>
#include <vector>

class Stamps {
 public:
  Stamps() {
    ofAddListener(ofCoreEvents.mouseDownEvent, this, &Stamps::onMouseDown);
    ofAddListener(ofCoreEvents.drawEvent, this, &Stamps::onDraw);
  }
  ~Stamps() {
    ofRemoveListener(ofCoreEvents.mouseDownEvent, this, &Stamps::onMouseDown);
    ofRemoveListener(ofCoreEvents.drawEvent, this, &Stamps::onDraw);
  }
  // The events hold this object's address; a copy would never hear them.
  Stamps(const Stamps&) = delete;
  Stamps& operator=(const Stamps&) = delete;

 private:
  // Listeners take the event's record; (const void* sender, record&) works too.
  void onMouseDown(ofMouseEventArgs& args) { spots.push_back(ofPoint(args.x, args.y)); }

  // drawEvent comes after the application's draw, in the same frame.
  void onDraw(ofEventArgs&) {
    ofSetFilled();
    ofSetRectAnchor(OF_ANCHOR_CENTER);
    for (size_t i = 0; i < spots.size(); ++i) {
      ofSetDrawColorHex(palette[i % paletteSize]);  // the colours go round with the clicks
      ofDrawRect(spots[i].x, spots[i].y, 40.0f, 40.0f);
    }
  }

  static constexpr size_t paletteSize = 4;
  static constexpr int palette[paletteSize] = {0xF05A28, 0x2EC4B6, 0xFFD23F, 0x9B5DE5};
  std::vector<ofPoint> spots;  // window pixels, in the order of the clicks
};

class ListenersApp : public ofBaseApp {
 public:
  void setup() override {
    ofSetSwapSync(true);  // a frame per display refresh, where the display can say when
    ofSetBackground(238, 238, 230);
    stamps = std::make_unique<Stamps>();
  }

  // Only a strip along the bottom that says whether Stamps is there: the
  // application draws nothing else and handles no mouse press.
  void draw() override {
    if (stamps) {
      ofSetDrawColor(60, 170, 90);
    } else {
      ofSetDrawColor(170, 170, 170);
    }
    ofSetFilled();
    ofSetRectAnchor(OF_ANCHOR_CORNER);
    ofDrawRect(0.0f, ofWindowHeight() - 20.0f, ofWindowWidth(), 20.0f);
  }

  void onKeyDown(int key) override {
    if (key != ' ') return;
    if (stamps) {
      stamps.reset();  // its destructor removes its listeners
    } else {
      stamps = std::make_unique<Stamps>();
    }
  }

 private:
  std::unique_ptr<Stamps> stamps;  // null while switched off
};

// Tests include this file with EASEL_EXAMPLE_NO_MAIN defined and run the
// application class in a window of their own.
#ifndef EASEL_EXAMPLE_NO_MAIN
int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new ListenersApp());  // the kit owns the application from here on
  return 0;
}
#endif
