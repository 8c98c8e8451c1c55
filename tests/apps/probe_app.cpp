// A test-only application for the process tier. It writes one numbered line
// per handler call and per core event to standard error, so that ordering
// rules can be read back as text while standard output carries only what
// the kit itself writes.
//
// Options:
//   --null-app       start with no application; only core events are journaled
//   --threshold N    ofSetLogThreshold(N) before the window opens
//   --game           open in OF_SCREEN_GAME instead of a window
//   --frames N       journal update/draw traffic for the first N display passes
//                    only (default 8), so a long run cannot flood the pipe
//   --early-motion   warp the pointer into the window from setup, so that
//                    motion is queued before the first display pass
//
// Line format: "<n> <what> [values...]", n counting from 1. The first line is
// "<n> window <X id>" (0 when there is no window). The exit and exitEvent
// lines say whether a GL context was still current ("context=1"): exit
// processing that starts after GLUT tore itself down shows context=0.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <optional>

#include "easel.h"
#include "frame/platform.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {

struct Options {
  bool nullApp = false;
  bool game = false;
  bool earlyMotion = false;
  std::optional<int> threshold;  // empty: the kit's own threshold is left alone
  int frames = 8;
};

int lineNumber = 0;
int passes = 0;  // display passes seen, counted whether journaled or not
Options options;

// One whole line per entry, so freeglut's own messages on the same stream
// cannot split it.
template <class... Pieces>
void journal(const Pieces&... pieces) {
  easel_test::line(++lineNumber, " ", pieces...);
}

// Per-frame traffic is journaled only up to the frame limit. Updates before
// pass N and the draws of passes 1..N are kept.
bool updateJournaled() { return passes < options.frames; }
bool drawJournaled() { return passes <= options.frames; }

int contextCurrent() { return glXGetCurrentContext() != nullptr ? 1 : 0; }

// Queues pointer motion inside our window before GLUT's loop has run once.
void warpIntoWindow() {
  const unsigned long window = easel::platform::watchedWindow();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || window == 0) {
    journal("early-motion unavailable");
    if (display != nullptr) XCloseDisplay(display);
    return;
  }
  const int points[][2] = {{40, 30}, {60, 50}, {80, 70}};
  for (const auto& p : points) {
    XWarpPointer(display, 0, static_cast<Window>(window), 0, 0, 0, 0, p[0], p[1]);
    XSync(display, False);
  }
  XCloseDisplay(display);
  journal("early-motion queued");
}

class ProbeApp : public ofBaseApp {
 public:
  ~ProbeApp() override { journal("~app"); }

  void setup() override {
    journal("setup");
    if (options.earlyMotion) warpIntoWindow();
  }
  void update() override {
    if (updateJournaled()) journal("update");
  }
  void draw() override {
    ++passes;
    if (drawJournaled()) journal("draw ", passes, " @", mouseX, ",", mouseY);
  }
  void exit() override { journal("exit passes=", passes, " context=", contextCurrent()); }

  void onResize(int w, int h) override { journal("onResize ", w, " ", h); }
  void onKeyDown(int key) override { journal("onKeyDown ", key); }
  void onKeyUp(int key) override { journal("onKeyUp ", key); }
  void onMouseMove(int x, int y) override { journal("onMouseMove ", x, " ", y, " @", mouseX, ",", mouseY); }
  void onMouseDrag(int x, int y, int b) override { journal("onMouseDrag ", x, " ", y, " ", b); }
  void onMouseDown(int x, int y, int b) override { journal("onMouseDown ", x, " ", y, " ", b); }
  void onMouseUp() override { journal("onMouseUp"); }
  void onMouseUpAt(int x, int y, int b) override { journal("onMouseUpAt ", x, " ", y, " ", b); }
};

// Journals every core event the frame notifies.
class EventProbe {
 public:
  EventProbe() {
    ofAddListener(ofCoreEvents.setupEvent, this, &EventProbe::onSetup);
    ofAddListener(ofCoreEvents.updateEvent, this, &EventProbe::onUpdate);
    ofAddListener(ofCoreEvents.drawEvent, this, &EventProbe::onDraw);
    ofAddListener(ofCoreEvents.exitEvent, this, &EventProbe::onExit);
    ofAddListener(ofCoreEvents.resizeEvent, this, &EventProbe::onResize);
    ofAddListener(ofCoreEvents.keyDownEvent, this, &EventProbe::onKeyDown);
    ofAddListener(ofCoreEvents.keyUpEvent, this, &EventProbe::onKeyUp);
    ofAddListener(ofCoreEvents.mouseMoveEvent, this, &EventProbe::onMouseMove);
    ofAddListener(ofCoreEvents.mouseDragEvent, this, &EventProbe::onMouseDrag);
    ofAddListener(ofCoreEvents.mouseDownEvent, this, &EventProbe::onMouseDown);
    ofAddListener(ofCoreEvents.mouseUpEvent, this, &EventProbe::onMouseUp);
  }
  // Never destroyed: it must still listen when exitEvent fires during exit
  // processing, and removing listeners from events that static destruction
  // may already have taken down would be worse than leaving them.
  EventProbe(const EventProbe&) = delete;
  EventProbe& operator=(const EventProbe&) = delete;

 private:
  void onSetup(ofEventArgs&) { journal("setupEvent"); }
  void onUpdate(ofEventArgs&) {
    if (updateJournaled()) journal("updateEvent");
  }
  void onDraw(ofEventArgs&) {
    // With no application nothing else counts the passes.
    if (options.nullApp) ++passes;
    if (drawJournaled()) journal("drawEvent ", passes);
  }
  void onExit(ofEventArgs&) { journal("exitEvent context=", contextCurrent()); }
  void onResize(ofResizeEventArgs& a) { journal("resizeEvent ", a.width, " ", a.height); }
  void onKeyDown(ofKeyEventArgs& a) { journal("keyDownEvent ", a.key); }
  void onKeyUp(ofKeyEventArgs& a) { journal("keyUpEvent ", a.key); }
  void onMouseMove(ofMouseEventArgs& a) { journal("mouseMoveEvent ", a.x, " ", a.y, " ", a.button); }
  void onMouseDrag(ofMouseEventArgs& a) { journal("mouseDragEvent ", a.x, " ", a.y, " ", a.button); }
  void onMouseDown(ofMouseEventArgs& a) { journal("mouseDownEvent ", a.x, " ", a.y, " ", a.button); }
  void onMouseUp(ofMouseEventArgs& a) { journal("mouseUpEvent ", a.x, " ", a.y, " ", a.button); }
};

bool parse(int argc, char** argv) {
  using easel_test::value;
  return easel_test::Options("probe_app")
      .flag("--null-app", options.nullApp)
      .flag("--game", options.game)
      .flag("--early-motion", options.earlyMotion)
      .option("--threshold", value("N", options.threshold))
      .option("--frames", value("N", options.frames))
      .parse(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse(argc, argv)) return 2;
  if (options.threshold) ofSetLogThreshold(*options.threshold);

  new EventProbe();  // lives for the whole process, see EventProbe

  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, options.game ? OF_SCREEN_GAME : OF_SCREEN_WINDOW);
  journal("window ", easel::platform::currentWindow());

  ofStartApp(options.nullApp ? nullptr : new ProbeApp());
  journal("ofStartApp returned");
  return 0;
}
