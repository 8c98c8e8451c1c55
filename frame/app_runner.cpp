#include "frame/app_runner_internal.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "frame/events.h"
#include "frame/glut_window.h"
#include "frame/platform.h"
#include "frame/services.h"

namespace {
ofAppBaseWindow* ofActiveWindow = nullptr;  // not owned
ofBaseApp* ofActiveApp = nullptr;           // owned from ofStartApp on
bool exitSequenceRan = false;               // the current run's exit sequence has started
easel::FinishHook finishHook = nullptr;     // null: finishSketch ends the process
bool appStarted = false;                    // ofStartApp has taken an application

// A window operation asked for before any window is open goes nowhere; say
// so once, since the sketch would otherwise just look wrong.
bool windowAbsent(const char* operation) {
  if (ofActiveWindow != nullptr) return false;
  static bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr,
                 "easel: %s was called before ofOpenWindow and does nothing; window settings "
                 "(caption, target rate, size, full screen, cursor) belong in setup\n",
                 operation);
  }
  return true;
}

// The result of a window query, or a zero point when no window is open.
ofPoint query(ofPoint (ofAppBaseWindow::*getter)()) {
  return ofActiveWindow != nullptr ? (ofActiveWindow->*getter)() : ofPoint();
}

// One step of the exit sequence; an exception is reported and the rest goes on.
template <class Step>
bool exitStep(const char* where, Step step) {
  try {
    step();
    return true;
  } catch (...) {
    easel::reportException(where);
  }
  return false;
}

// Destructors are noexcept, so what one throws reaches std::terminate: the
// deletion is the sequence's last step, so report it and end with status 1
// instead of aborting with a core.
[[noreturn]] void destructorThrew() {
  easel::reportException("the application's destructor");
  std::fflush(nullptr);
  std::_Exit(1);
}

void deleteApp(ofBaseApp* app) {
  const std::terminate_handler previous = std::set_terminate(destructorThrew);
  delete app;
  std::set_terminate(previous);
}
}  // namespace

void ofOpenWindow(ofAppBaseWindow* window, int width, int height, int screenMode) {
  ofActiveWindow = window;
  if (window != nullptr) window->open(width, height, screenMode);
}

void ofOpenOwnWindow(int width, int height, int screenMode) {
  ofActiveWindow = new ofAppGlutWindow();
  ofActiveWindow->open(width, height, screenMode);
}

void ofStartApp(ofBaseApp* app) {
  if (appStarted) {
    // Replacing the running application would lose its exit and destructor.
    std::fputs("easel: ofStartApp was called again while an application runs; the new application is "
               "deleted unused\n",
               stderr);
    if (app != nullptr) deleteApp(app);
    return;
  }
  appStarted = true;
  easel::installApp(app);
  std::atexit(ofOnExit);
  if (ofActiveWindow == nullptr) {
    std::fputs("easel: ofStartApp found no open window: call ofOpenWindow first\n", stderr);
    easel::finishSketch(1);
    return;
  }
  easel::platform::catchEndingSignals();
  ofActiveWindow->installCallbacks();
  ofReseedRandom();
  ofRestartClock();
  ofActiveWindow->runLoop(app);
}

ofBaseApp* ofGetActiveApp() { return ofActiveApp; }
ofAppBaseWindow* ofGetActiveWindow() { return ofActiveWindow; }

void ofOnExit() {
  // Whoever called exit (Xlib on a lost server, the application itself),
  // freeglut's teardown calls the close notification after us: it must not
  // start a second exit, which would replace the status with 0.
  easel::platform::markExitUnderWay();
  // The kit's own exits have run the sequence already, while everything was
  // alive; this covers the exits it did not start.
  if (!easel::runExitSequence()) {
    // A failure must not end as the success the exit in progress may report.
    std::fflush(nullptr);
    std::_Exit(1);
  }
}

void easel::reportException(const char* where) {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    std::fprintf(stderr, "easel: exception from %s\n", where);
    return;
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "easel: exception from %s: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "easel: exception from %s: not a std::exception\n", where);
  }
}

bool easel::runExitSequence() {
  if (exitSequenceRan) return true;
  exitSequenceRan = true;
  static ofEventArgs args;
  bool clean = true;
  if (ofActiveApp != nullptr) clean &= exitStep("exit", [] { ofActiveApp->exit(); });
  clean &= exitStep("an exitEvent listener", [] { ofCoreEvents.exitEvent.notify(nullptr, args); });
  if (ofActiveApp != nullptr) {
    ofBaseApp* app = ofActiveApp;
    ofActiveApp = nullptr;
    deleteApp(app);
  }
  return clean;
}

void easel::finishSketch(int status) {
  if (easel::platform::exitUnderWay()) return;
  if (finishHook != nullptr) {
    // The harness runs the exit sequence once control is back with it: the
    // end may be asked for from inside the application's own code, whose
    // object must outlive the call.
    finishHook(status);
    return;
  }
  easel::platform::markExitUnderWay();
  const bool clean = runExitSequence();
  std::exit(clean ? status : 1);
}

void easel::setFinishHook(FinishHook hook) { finishHook = hook; }

void easel::finishBySignal(int signal) {
  if (easel::platform::exitUnderWay()) return;
  easel::platform::markExitUnderWay();
  if (!runExitSequence()) std::exit(1);
  // Ending by the signal itself, not exit(128 + n), tells a parent that the
  // sketch was stopped rather than failing: a service manager counts a
  // SIGTERM death as a clean stop, and a shell script sees the interruption.
  // The process then ends without exit processing, so flush what was written.
  std::fflush(nullptr);
  easel::platform::dieBySignal(signal);
}

void easel::installApp(ofBaseApp* app) {
  ofActiveApp = app;
  if (app != nullptr) {
    app->mouseX = 0;
    app->mouseY = 0;
  }
}

void easel::rearmExitSequence() { exitSequenceRan = false; }

int ofGetFramesDrawn() { return ofActiveWindow != nullptr ? ofActiveWindow->getFramesDrawn() : 0; }
float ofGetFpsEstimate() { return ofActiveWindow != nullptr ? ofActiveWindow->getFpsEstimate() : 0.0f; }
double ofGetLastInterval() { return ofActiveWindow != nullptr ? ofActiveWindow->getLastInterval() : 0.0; }

void ofSetTargetRate(int framesPerSecond) {
  if (!windowAbsent("ofSetTargetRate")) ofActiveWindow->setTargetRate(static_cast<float>(framesPerSecond));
}

void ofHidePointer() {
  if (!windowAbsent("ofHidePointer")) ofActiveWindow->hidePointer();
}
void ofShowPointer() {
  if (!windowAbsent("ofShowPointer")) ofActiveWindow->showPointer();
}
void ofPlaceWindowAt(int x, int y) {
  if (!windowAbsent("ofPlaceWindowAt")) ofActiveWindow->placeAt(x, y);
}
void ofResizeWindowTo(int width, int height) {
  if (!windowAbsent("ofResizeWindowTo")) ofActiveWindow->resizeTo(width, height);
}

int ofWindowLeft() { return static_cast<int>(query(&ofAppBaseWindow::getOrigin).x); }
int ofWindowTop() { return static_cast<int>(query(&ofAppBaseWindow::getOrigin).y); }
int ofDisplayWidth() { return static_cast<int>(query(&ofAppBaseWindow::getDisplaySize).x); }
int ofDisplayHeight() { return static_cast<int>(query(&ofAppBaseWindow::getDisplaySize).y); }
int ofWindowWidth() { return static_cast<int>(query(&ofAppBaseWindow::getClientSize).x); }
int ofWindowHeight() { return static_cast<int>(query(&ofAppBaseWindow::getClientSize).y); }

void ofEnableAutoProjection() {
  if (!windowAbsent("ofEnableAutoProjection")) ofActiveWindow->enableAutoProjection();
}
void ofDisableAutoProjection() {
  if (!windowAbsent("ofDisableAutoProjection")) ofActiveWindow->disableAutoProjection();
}
void ofFlipFullScreen() {
  if (!windowAbsent("ofFlipFullScreen")) ofActiveWindow->flipFullScreen();
}
void ofChooseFullScreen(bool fullScreen) {
  if (!windowAbsent("ofChooseFullScreen")) ofActiveWindow->chooseFullScreen(fullScreen);
}
int ofGetScreenMode() { return ofActiveWindow != nullptr ? ofActiveWindow->getScreenMode() : 0; }

void ofSetCaption(const char* caption) {
  if (caption != nullptr && !windowAbsent("ofSetCaption")) ofActiveWindow->setCaption(std::string(caption));
}

void ofSetCaption(const std::string& caption) {
  if (!windowAbsent("ofSetCaption")) ofActiveWindow->setCaption(caption);
}
