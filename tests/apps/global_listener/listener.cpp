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
#include "easel.h"
#include "support/app_output.h"

namespace {

using easel_test::line;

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
    line("global removed, core events empty: ", empty ? 1 : 0);
  }

  void onMouseMove(const void*, ofMouseEventArgs& args) { line("global mouseMove ", args.x, " ", args.y); }
  void onKeyDown(ofKeyEventArgs& args) { line("global keyDown ", args.key); }
  void onExit(ofEventArgs&) { line("global exitEvent"); }
};

GlobalListener listener;

}  // namespace
