/*
 * Two recorders append text lines to a Journal owned by the caller: RecordingApp from the handlers
 * it overrides, EventRecorder from listeners it registers on ofCoreEvents. Given the same Journal,
 * their lines interleave in call order, and the "Event" in a listener's line tells it from the
 * handler's line. Both keep only a reference, so the Journal must outlive them.
 */
#pragma once
// An application that writes one line per handler call and per core event
// into a shared journal, so that ordering rules can be asserted as text.

#include <string>
#include <vector>

#include "easel.h"

namespace easel_test {

// Lines keep the order of the calls, repeats included. A test can clear what its preparation wrote
// and then compare the rest as a whole.
class Journal {
 public:
  void add(const std::string& line) { lines.push_back(line); }
  void clear() { lines.clear(); }
  std::vector<std::string> lines;
};

class RecordingApp : public ofBaseApp {
 public:
  explicit RecordingApp(Journal& journal) : log(journal) {}
  // Written before the base class destructor runs, so the journal shows where destruction falls
  // relative to "exit". This is also why the journal must still exist at that point.
  ~RecordingApp() override { log.add("~app"); }

  void setup() override { log.add("setup"); }
  void update() override { log.add("update"); }
  void draw() override { log.add("draw"); }
  void exit() override { log.add("exit"); }
  void onResize(int w, int h) override {
    // The width is asked for during the call, next to the size passed in, so a test can tell
    // whether ofWindowWidth() already agrees with the new size when the handler runs.
    log.add("onResize " + std::to_string(w) + " " + std::to_string(h) + " width=" + std::to_string(ofWindowWidth()));
  }
  void onKeyDown(int key) override { log.add("onKeyDown " + std::to_string(key)); }
  void onKeyUp(int key) override { log.add("onKeyUp " + std::to_string(key)); }
  void onMouseMove(int x, int y) override { log.add("onMouseMove " + xy(x, y) + mouse()); }
  // The arguments come first, then the stored position: onMouseDrag(10, 20, 0) gives a line
  // starting "onMouseDrag 10 20 0 @".
  void onMouseDrag(int x, int y, int b) override { log.add("onMouseDrag " + xy(x, y) + " " + std::to_string(b) + mouse()); }
  void onMouseDown(int x, int y, int b) override { log.add("onMouseDown " + xy(x, y) + " " + std::to_string(b) + mouse()); }
  // This handler gets no position or button, so its line is the bare name; onMouseUpAt has a line
  // of its own, which keeps the two apart in the journal.
  void onMouseUp() override { log.add("onMouseUp"); }
  void onMouseUpAt(int x, int y, int b) override { log.add("onMouseUpAt " + xy(x, y) + " " + std::to_string(b) + mouse()); }

 private:
  static std::string xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  // Reads mouseX and mouseY at the moment of the handler call, so a line shows whether they were
  // updated before the handler ran or still held an earlier position.
  std::string mouse() const { return " @" + std::to_string(mouseX) + "," + std::to_string(mouseY); }
  Journal& log;
};

// Listens to every core event that the frame notifies and journals it.
class EventRecorder {
 public:
  // Registration uses this object's address, so events notified before construction leave no line,
  // and the recorder has to stay where it is while it listens.
  explicit EventRecorder(Journal& journal) : log(journal) {
    ofAddListener(ofCoreEvents.setupEvent, this, &EventRecorder::onSetup);
    ofAddListener(ofCoreEvents.updateEvent, this, &EventRecorder::onUpdate);
    ofAddListener(ofCoreEvents.drawEvent, this, &EventRecorder::onDraw);
    ofAddListener(ofCoreEvents.exitEvent, this, &EventRecorder::onExit);
    ofAddListener(ofCoreEvents.resizeEvent, this, &EventRecorder::onResize);
    ofAddListener(ofCoreEvents.keyDownEvent, this, &EventRecorder::onKeyDown);
    ofAddListener(ofCoreEvents.keyUpEvent, this, &EventRecorder::onKeyUp);
    ofAddListener(ofCoreEvents.mouseMoveEvent, this, &EventRecorder::onMouseMove);
    ofAddListener(ofCoreEvents.mouseDragEvent, this, &EventRecorder::onMouseDrag);
    ofAddListener(ofCoreEvents.mouseDownEvent, this, &EventRecorder::onMouseDown);
    ofAddListener(ofCoreEvents.mouseUpEvent, this, &EventRecorder::onMouseUp);
  }
  // Mirrors the constructor pair by pair. A listener added there needs its removal here, or the
  // event would keep a registration for a destroyed recorder.
  ~EventRecorder() {
    ofRemoveListener(ofCoreEvents.setupEvent, this, &EventRecorder::onSetup);
    ofRemoveListener(ofCoreEvents.updateEvent, this, &EventRecorder::onUpdate);
    ofRemoveListener(ofCoreEvents.drawEvent, this, &EventRecorder::onDraw);
    ofRemoveListener(ofCoreEvents.exitEvent, this, &EventRecorder::onExit);
    ofRemoveListener(ofCoreEvents.resizeEvent, this, &EventRecorder::onResize);
    ofRemoveListener(ofCoreEvents.keyDownEvent, this, &EventRecorder::onKeyDown);
    ofRemoveListener(ofCoreEvents.keyUpEvent, this, &EventRecorder::onKeyUp);
    ofRemoveListener(ofCoreEvents.mouseMoveEvent, this, &EventRecorder::onMouseMove);
    ofRemoveListener(ofCoreEvents.mouseDragEvent, this, &EventRecorder::onMouseDrag);
    ofRemoveListener(ofCoreEvents.mouseDownEvent, this, &EventRecorder::onMouseDown);
    ofRemoveListener(ofCoreEvents.mouseUpEvent, this, &EventRecorder::onMouseUp);
  }
  // A copy would have an address that was never registered, so it would record nothing.
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

 private:
  void onSetup(ofEventArgs&) { log.add("setupEvent"); }
  void onUpdate(ofEventArgs&) { log.add("updateEvent"); }
  void onDraw(ofEventArgs&) { log.add("drawEvent"); }
  void onExit(ofEventArgs&) { log.add("exitEvent"); }
  void onResize(ofResizeEventArgs& a) {
    log.add("resizeEvent " + std::to_string(a.width) + " " + std::to_string(a.height) +
            " width=" + std::to_string(ofWindowWidth()));
  }
  void onKeyDown(ofKeyEventArgs& a) { log.add("keyDownEvent " + std::to_string(a.key)); }
  void onKeyUp(ofKeyEventArgs& a) { log.add("keyUpEvent " + std::to_string(a.key)); }
  void onMouseMove(ofMouseEventArgs& a) { log.add("mouseMoveEvent " + mouse(a)); }
  void onMouseDrag(ofMouseEventArgs& a) { log.add("mouseDragEvent " + mouse(a)); }
  void onMouseDown(ofMouseEventArgs& a) { log.add("mouseDownEvent " + mouse(a)); }
  void onMouseUp(ofMouseEventArgs& a) { log.add("mouseUpEvent " + mouse(a)); }
  // Takes position and button from the event itself, not from an application's stored position.
  // The button is written for moves too, unlike in RecordingApp's onMouseMove line.
  static std::string mouse(const ofMouseEventArgs& a) {
    return std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.button);
  }
  Journal& log;
};

}  // namespace easel_test
