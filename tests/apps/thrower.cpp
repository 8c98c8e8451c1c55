// A sketch that throws from one place, chosen by its one argument, for the
// tests of what the kit does with an exception from application code.
// Lines on standard error: "window <X id>", "drawn" after the first frame,
// then "exit", "exitEvent", "~app" as the exit sequence runs.
//
//   setup update draw onKeyDown onMouseMove    the application's handler
//   updateEvent drawEvent keyDownEvent         a listener of that event
//   exit exitEvent destructor                  a step of the exit sequence,
//                                              reached by Escape
// Handlers and listeners reached by input throw only on input, so a test
// sends a key or moves the pointer.
#include <stdexcept>
#include <string>

#include "easel.h"
#include "frame/platform.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {

std::string where;

using easel_test::line;

[[noreturn]] void boom(const std::string& from) { throw std::runtime_error("boom in " + from); }
void maybeThrow(const char* from) {
  if (where == from) boom(from);
}

class Thrower : public ofBaseApp {
 public:
  // Destructors are noexcept: this one reaches std::terminate, which the kit
  // must turn into the same report and status 1.
  ~Thrower() override {
    line("~app");
    maybeThrow("destructor");
  }
  void setup() override { maybeThrow("setup"); }
  void update() override {
    if (drawn) maybeThrow("update");
  }
  void draw() override {
    ofSetBackground(30, 30, 30);
    if (!drawn) line("drawn");
    drawn = true;
    maybeThrow("draw");
  }
  void exit() override {
    line("exit");
    maybeThrow("exit");
  }
  void onKeyDown(int key) override {
    if (key != OF_KEY_ESC) maybeThrow("onKeyDown");
  }
  void onMouseMove(int, int) override { maybeThrow("onMouseMove"); }

 private:
  bool drawn = false;
};

struct Listener {
  void onUpdate(ofEventArgs&) {
    if (ofGetFramesDrawn() > 0) maybeThrow("updateEvent");
  }
  void onDraw(ofEventArgs&) { maybeThrow("drawEvent"); }
  void onKey(ofKeyEventArgs& args) {
    if (args.key != OF_KEY_ESC) maybeThrow("keyDownEvent");
  }
  void onExit(ofEventArgs&) {
    line("exitEvent");
    maybeThrow("exitEvent");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!easel_test::Options("thrower").positional(easel_test::value("WHERE", where)).parse(argc, argv)) return 2;
  static Listener listener;
  ofAddListener(ofCoreEvents.updateEvent, &listener, &Listener::onUpdate);
  ofAddListener(ofCoreEvents.drawEvent, &listener, &Listener::onDraw);
  ofAddListener(ofCoreEvents.keyDownEvent, &listener, &Listener::onKey);
  ofAddListener(ofCoreEvents.exitEvent, &listener, &Listener::onExit);

  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  line("window ", easel::platform::currentWindow());
  ofStartApp(new Thrower());
  return 0;
}
