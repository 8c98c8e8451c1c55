// The line an exception leaves names where it came from: every handler of the
// application and the listeners of every core event the kit notifies, each
// under its own name, so that one handler's failure is never reported as
// another's.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include <easel/testing.h>

namespace {

using easel::testing::SketchHarness;

// Which place throws, and on its how-manieth call.
struct Target {
  std::string place;
  // Counted from 1, so the default throws the first time the place is reached.
  int call = 1;
  // Counts arrivals at `place` alone; the test compares it with `call` at the end.
  int calls = 0;
  void reach(const char* here) {
    if (place != here) return;
    // Equality makes this throw once only. With place "update" and call 2, the first update raises
    // calls to 1 and passes, and the second raises it to 2 and throws; a third would pass but
    // leave calls at 3, which the test rejects.
    if (++calls == call) throw std::runtime_error(std::string("boom in ") + here);
  }
};

// Reports each handler to the shared Target under the handler's own name, so the same class serves
// all rows and throws only where the row says. It keeps a reference, so the Target must outlive
// the application.
class ThrowingApp : public ofBaseApp {
 public:
  explicit ThrowingApp(Target& target) : target(target) {}
  void setup() override { target.reach("setup"); }
  void update() override { target.reach("update"); }
  void draw() override { target.reach("draw"); }
  void exit() override { target.reach("exit"); }
  void onResize(int, int) override { target.reach("onResize"); }
  void onKeyDown(int) override { target.reach("onKeyDown"); }
  void onKeyUp(int) override { target.reach("onKeyUp"); }
  void onMouseMove(int, int) override { target.reach("onMouseMove"); }
  void onMouseDrag(int, int, int) override { target.reach("onMouseDrag"); }
  void onMouseDown(int, int, int) override { target.reach("onMouseDown"); }
  void onMouseUpAt(int, int, int) override { target.reach("onMouseUpAt"); }
  void onMouseUp() override { target.reach("onMouseUp"); }

 private:
  Target& target;
};

// A listener on every core event the kit notifies, removed with the row.
class ThrowingListeners {
 public:
  // What is registered is this object's address, so it must stay where it is until the destructor
  // has run. An event added here needs its matching removal below.
  explicit ThrowingListeners(Target& target) : target(target) {
    ofAddListener(ofCoreEvents.setupEvent, this, &ThrowingListeners::onSetup);
    ofAddListener(ofCoreEvents.updateEvent, this, &ThrowingListeners::onUpdate);
    ofAddListener(ofCoreEvents.drawEvent, this, &ThrowingListeners::onDraw);
    ofAddListener(ofCoreEvents.exitEvent, this, &ThrowingListeners::onExit);
    ofAddListener(ofCoreEvents.resizeEvent, this, &ThrowingListeners::onResize);
    ofAddListener(ofCoreEvents.keyDownEvent, this, &ThrowingListeners::onKeyDown);
    ofAddListener(ofCoreEvents.keyUpEvent, this, &ThrowingListeners::onKeyUp);
    ofAddListener(ofCoreEvents.mouseMoveEvent, this, &ThrowingListeners::onMouseMove);
    ofAddListener(ofCoreEvents.mouseDragEvent, this, &ThrowingListeners::onMouseDrag);
    ofAddListener(ofCoreEvents.mouseDownEvent, this, &ThrowingListeners::onMouseDown);
    ofAddListener(ofCoreEvents.mouseUpEvent, this, &ThrowingListeners::onMouseUp);
  }
  // The core events outlive a row; a listener left behind would be called on a destroyed object
  // during the next one.
  ~ThrowingListeners() {
    ofRemoveListener(ofCoreEvents.setupEvent, this, &ThrowingListeners::onSetup);
    ofRemoveListener(ofCoreEvents.updateEvent, this, &ThrowingListeners::onUpdate);
    ofRemoveListener(ofCoreEvents.drawEvent, this, &ThrowingListeners::onDraw);
    ofRemoveListener(ofCoreEvents.exitEvent, this, &ThrowingListeners::onExit);
    ofRemoveListener(ofCoreEvents.resizeEvent, this, &ThrowingListeners::onResize);
    ofRemoveListener(ofCoreEvents.keyDownEvent, this, &ThrowingListeners::onKeyDown);
    ofRemoveListener(ofCoreEvents.keyUpEvent, this, &ThrowingListeners::onKeyUp);
    ofRemoveListener(ofCoreEvents.mouseMoveEvent, this, &ThrowingListeners::onMouseMove);
    ofRemoveListener(ofCoreEvents.mouseDragEvent, this, &ThrowingListeners::onMouseDrag);
    ofRemoveListener(ofCoreEvents.mouseDownEvent, this, &ThrowingListeners::onMouseDown);
    ofRemoveListener(ofCoreEvents.mouseUpEvent, this, &ThrowingListeners::onMouseUp);
  }
  // A copy would share the Target but have no registrations of its own, and its destructor would
  // still try to remove some.
  ThrowingListeners(const ThrowingListeners&) = delete;
  ThrowingListeners& operator=(const ThrowingListeners&) = delete;

 private:
  // The "Event" suffix keeps these names apart from the application's handlers, so a row for
  // "setup" is not set off by the setupEvent listener.
  void onSetup(ofEventArgs&) { target.reach("setupEvent"); }
  void onUpdate(ofEventArgs&) { target.reach("updateEvent"); }
  void onDraw(ofEventArgs&) { target.reach("drawEvent"); }
  void onExit(ofEventArgs&) { target.reach("exitEvent"); }
  void onResize(ofResizeEventArgs&) { target.reach("resizeEvent"); }
  void onKeyDown(ofKeyEventArgs&) { target.reach("keyDownEvent"); }
  void onKeyUp(ofKeyEventArgs&) { target.reach("keyUpEvent"); }
  void onMouseMove(ofMouseEventArgs&) { target.reach("mouseMoveEvent"); }
  void onMouseDrag(ofMouseEventArgs&) { target.reach("mouseDragEvent"); }
  void onMouseDown(ofMouseEventArgs&) { target.reach("mouseDownEvent"); }
  void onMouseUp(ofMouseEventArgs&) { target.reach("mouseUpEvent"); }

  Target& target;
};

// One case: where to throw, how to get there and the wording expected. `place` and `named` agree
// for handlers but differ for listeners, as in "drawEvent" and "a drawEvent listener".
struct PlaceRow {
  const char* place;  // the handler or event that throws
  int call;           // on which of its calls
  const char* named;  // what the line must call it
  // What the test does after start to reach it (start itself reaches setup,
  // the first update, their events and the first resize).
  std::function<void(SketchHarness&)> reach;
};
// GoogleTest finds this through PlaceRow's namespace and prints the row with it, instead of
// dumping its bytes.
void PrintTo(const PlaceRow& row, std::ostream* out) { *out << row.place << " call " << row.call; }

// For rows whose exception comes while the sketch starts, leaving nothing more to do.
void nothing(SketchHarness&) {}
void drawOnce(SketchHarness& sketch) { sketch.step(); }
void stepTwice(SketchHarness& sketch) { sketch.step(2); }
// The test calls finish again after this, so these rows also need the second call to return the
// failed status.
void finish(SketchHarness& sketch) {
  sketch.step();
  sketch.finish();
}
void keyDown(SketchHarness& sketch) { sketch.keyDown('a'); }
// No key-down comes first: the row relies on a lone key-up reaching the handler.
void keyUp(SketchHarness& sketch) { sketch.keyUp('a'); }
void move(SketchHarness& sketch) {
  sketch.step();
  sketch.movePointer(40, 50);
}
// As with release below, no button press comes first. The call that should throw stands last in
// these helpers, because using the harness after the sketch has ended can throw SketchEnded.
void drag(SketchHarness& sketch) {
  sketch.step();
  sketch.dragPointer(40, 50);
}
void press(SketchHarness& sketch) {
  sketch.step();
  sketch.pressButton(40, 50);
}
// Serves three rows: onMouseUpAt, onMouseUp and mouseUpEvent are all reached by one release.
void release(SketchHarness& sketch) {
  sketch.step();
  sketch.releaseButton(40, 50);
}
// Brings about the second resize, the first having come during start; hence the rows with call 2.
void resize(SketchHarness& sketch) {
  sketch.step();
  sketch.resize(320, 240);
}

class ExceptionPlaces : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(ExceptionPlaces, TheLineNamesWhereTheExceptionCameFrom) {
  const PlaceRow& row = GetParam();
  // Declaration order matters: the harness is destroyed first, then the listeners, then the Target
  // both refer to. `calls` is left out here and starts at 0.
  Target target{row.place, row.call};
  ThrowingListeners listeners(target);
  SketchHarness sketch;
  ::testing::internal::CaptureStderr();
  // Capturing begins before start because several rows throw inside it.
  sketch.start<ThrowingApp>(target);
  // If start already ended the run, a further step would throw SketchEnded out of the test and
  // hide the real result.
  if (sketch.running()) row.reach(sketch);
  // Must come before the captured text is taken, so that anything reported during the exit
  // sequence is included.
  const int status = sketch.finish();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // A lower count means the place was never reached often enough; a higher one means it was called
  // again after throwing.
  EXPECT_EQ(target.calls, row.call) << row.place << " was not reached as often as the row says";
  // Compares the whole output, so a second report or any stray line fails too. For drawEvent it
  // must be "easel: exception from a drawEvent listener: boom in drawEvent" and a newline.
  EXPECT_EQ(err, std::string("easel: exception from ") + row.named + ": boom in " + row.place + "\n");
  EXPECT_EQ(status, 1);
}

// update and onResize appear twice because start reaches them first and a later step or resize
// reaches them again, and both routes must give the same name.
INSTANTIATE_TEST_SUITE_P(
    Handlers, ExceptionPlaces,
    ::testing::Values(PlaceRow{"setup", 1, "setup", nothing}, PlaceRow{"update", 1, "update", nothing},
                      PlaceRow{"update", 2, "update", stepTwice}, PlaceRow{"draw", 1, "draw", drawOnce},
                      PlaceRow{"exit", 1, "exit", finish}, PlaceRow{"onResize", 1, "onResize", nothing},
                      PlaceRow{"onResize", 2, "onResize", resize}, PlaceRow{"onKeyDown", 1, "onKeyDown", keyDown},
                      PlaceRow{"onKeyUp", 1, "onKeyUp", keyUp}, PlaceRow{"onMouseMove", 1, "onMouseMove", move},
                      PlaceRow{"onMouseDrag", 1, "onMouseDrag", drag},
                      PlaceRow{"onMouseDown", 1, "onMouseDown", press},
                      PlaceRow{"onMouseUpAt", 1, "onMouseUpAt", release},
                      PlaceRow{"onMouseUp", 1, "onMouseUp", release}),
    [](const ::testing::TestParamInfo<PlaceRow>& info) {
      // The call number keeps names unique within the suite, as GoogleTest requires: update_1 and
      // update_2.
      return std::string(info.param.place) + "_" + std::to_string(info.param.call);
    });

// ThrowingApp runs in these rows too, but its handler names match no `place` here, so only the
// listeners throw. Place names must stay free of spaces and punctuation, since they become test
// names.
INSTANTIATE_TEST_SUITE_P(
    Listeners, ExceptionPlaces,
    ::testing::Values(PlaceRow{"setupEvent", 1, "a setupEvent listener", nothing},
                      PlaceRow{"updateEvent", 1, "an updateEvent listener", nothing},
                      PlaceRow{"updateEvent", 2, "an updateEvent listener", stepTwice},
                      PlaceRow{"drawEvent", 1, "a drawEvent listener", drawOnce},
                      PlaceRow{"exitEvent", 1, "an exitEvent listener", finish},
                      PlaceRow{"resizeEvent", 1, "a resizeEvent listener", nothing},
                      PlaceRow{"resizeEvent", 2, "a resizeEvent listener", resize},
                      PlaceRow{"keyDownEvent", 1, "a keyDownEvent listener", keyDown},
                      PlaceRow{"keyUpEvent", 1, "a keyUpEvent listener", keyUp},
                      PlaceRow{"mouseMoveEvent", 1, "a mouseMoveEvent listener", move},
                      PlaceRow{"mouseDragEvent", 1, "a mouseDragEvent listener", drag},
                      PlaceRow{"mouseDownEvent", 1, "a mouseDownEvent listener", press},
                      PlaceRow{"mouseUpEvent", 1, "a mouseUpEvent listener", release}),
    [](const ::testing::TestParamInfo<PlaceRow>& info) {
      return std::string(info.param.place) + "_" + std::to_string(info.param.call);
    });

}  // namespace
