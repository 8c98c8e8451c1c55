// A listener object at namespace scope, in a translation unit without main,
// as a sketch's own helper file has it. Its constructor registers on core
// events before main runs, and before the kit's own translation units are
// initialised: this file is linked as one of the program's objects, or from
// a static archive, both ahead of the kit's library on the link line, or
// from a shared library, which is initialised before the program. Its
// destructor removes it again during static destruction, after the exit
// handler has notified exitEvent.
//
// Lines on standard error: "global registered" from the constructor,
// "global mouseMove X Y", "global keyDown KEY" and "global exitEvent" from the
// listener, "global removed, core events empty: N" from the destructor.
#include <cstdio>

#include "easel.h"

namespace {

void line(const char* text) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s\n", text);
  std::fputs(buffer, stderr);
}

class GlobalListener {
 public:
  GlobalListener() {
    ofAddListener(ofCoreEvents.mouseMoveEvent, this, &GlobalListener::onMouseMove);
    ofAddListener(ofCoreEvents.keyDownEvent, this, &GlobalListener::onKeyDown);
    ofAddListener(ofCoreEvents.exitEvent, this, &GlobalListener::onExit);
    line("global registered");
  }
  ~GlobalListener() {
    ofRemoveListener(ofCoreEvents.mouseMoveEvent, this, &GlobalListener::onMouseMove);
    ofRemoveListener(ofCoreEvents.keyDownEvent, this, &GlobalListener::onKeyDown);
    ofRemoveListener(ofCoreEvents.exitEvent, this, &GlobalListener::onExit);
    // Nothing else in the program listens, so all three are empty again.
    const bool empty = ofCoreEvents.mouseMoveEvent.empty() && ofCoreEvents.keyDownEvent.empty() &&
                       ofCoreEvents.exitEvent.empty();
    line(empty ? "global removed, core events empty: 1" : "global removed, core events empty: 0");
  }

  void onMouseMove(const void*, ofMouseEventArgs& args) {
    char text[64];
    std::snprintf(text, sizeof text, "global mouseMove %d %d", args.x, args.y);
    line(text);
  }
  void onKeyDown(ofKeyEventArgs& args) {
    char text[64];
    std::snprintf(text, sizeof text, "global keyDown %d", args.key);
    line(text);
  }
  void onExit(ofEventArgs&) { line("global exitEvent"); }
};

GlobalListener listener;

}  // namespace
