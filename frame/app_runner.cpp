/*
 * Starts an application in a window and forwards free-function calls to that window. Opening a
 * window sets the one active-window pointer that the settings and queries below go through, so it
 * has to come before ofStartApp. ofStartApp then records the application with the ending code,
 * arranges the exit steps and enters the window's loop. Without a window, settings are dropped
 * with a single message and queries quietly return zero.
 */
#include "frame/app_runner_internal.h"

#include <cstdio>
#include <cstdlib>

#include "frame/ending.h"
#include "frame/glut_window.h"
#include "frame/platform.h"
#include "frame/services.h"

namespace {
ofAppBaseWindow* ofActiveWindow = nullptr;  // not owned
bool appStarted = false;                    // ofStartApp has taken an application

// A window operation asked for before any window is open goes nowhere; say
// so once, since the sketch would otherwise just look wrong.
bool windowAbsent(const char* operation) {
  if (ofActiveWindow != nullptr) return false;
  // One flag serves all operations: if ofHidePointer and then ofSetCaption come too early, only
  // ofHidePointer is named.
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
}  // namespace

void ofOpenWindow(ofAppBaseWindow* window, int width, int height, int screenMode) {
  // The pointer is set before open runs, so calls made during opening already reach this window. A
  // window that was active before is neither closed nor deleted here.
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
    easel::ending::deleteApplication(app);
    return;
  }
  // Nothing resets this, so a later ofStartApp is refused even after runLoop has returned.
  appStarted = true;
  // The run has to be recorded before anything can end the process, because the exit steps do
  // nothing until a run has begun.
  easel::installApp(app);
  easel::ending::runOnThisThread(true);
  std::atexit(ofOnExit);
  // Registered after it, so run before it: the program's own exit is noted
  // with its status before the steps run.
  easel::ending::watchForProcessExit();
  // Checked only after the exit handlers are registered, so that ending with status 1 still runs
  // the application's exit and destructor.
  if (ofActiveWindow == nullptr) {
    std::fputs("easel: ofStartApp found no open window: call ofOpenWindow first\n", stderr);
    easel::ending::end(1);
    // Reached when end comes back, as it does when a keeper takes the ending instead of letting
    // the process exit.
    return;
  }
  easel::platform::catchEndingSignals();
  ofActiveWindow->installCallbacks();
  ofReseedRandom();
  ofRestartClock();
  ofActiveWindow->runLoop(app);
  // Reached only with a window whose loop returns. From here an exit on another thread runs the
  // steps itself instead of waiting for a loop that no longer serves them.
  easel::ending::runOnThisThread(false);
}

// Already null inside the application's destructor, since the deletion step clears the pointer
// first.
ofBaseApp* ofGetActiveApp() { return easel::ending::app(); }
ofAppBaseWindow* ofGetActiveWindow() { return ofActiveWindow; }

void ofOnExit() { easel::ending::atProgramExit(); }

void easel::installApp(ofBaseApp* app) {
  // This replaces the whole run record, so an application recorded earlier is forgotten, not
  // deleted. A null application still begins a run, and exitEvent is still sent at its end.
  easel::ending::beginRun(app);
  if (app != nullptr) {
    app->mouseX = 0;
    app->mouseY = 0;
  }
}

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

// The cast drops any fraction toward zero: -3.5 would become -3.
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
// The fallback 0 equals OF_SCREEN_WINDOW, so having no window reads as windowed mode.
int ofGetScreenMode() { return ofActiveWindow != nullptr ? ofActiveWindow->getScreenMode() : 0; }

void ofSetCaption(const char* caption) {
  // Null is tested first, so a null caption does not use up the one message, and no std::string is
  // built from null.
  if (caption != nullptr && !windowAbsent("ofSetCaption")) ofActiveWindow->setCaption(std::string(caption));
}

void ofSetCaption(const std::string& caption) {
  if (!windowAbsent("ofSetCaption")) ofActiveWindow->setCaption(caption);
}
