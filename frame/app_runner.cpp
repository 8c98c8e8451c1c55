#include "frame/app_runner.h"

#include <cstdlib>

#include "frame/events.h"
#include "frame/glut_window.h"
#include "frame/platform.h"
#include "frame/services.h"

namespace {
ofAppBaseWindow* ofActiveWindow = nullptr;  // not owned
ofBaseApp* ofActiveApp = nullptr;           // owned from ofStartApp on

// The result of a window query, or a zero point when no window is open.
ofPoint query(ofPoint (ofAppBaseWindow::*getter)()) {
  return ofActiveWindow != nullptr ? (ofActiveWindow->*getter)() : ofPoint();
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
  ofActiveApp = app;
  if (app != nullptr) {
    app->mouseX = 0;
    app->mouseY = 0;
  }
  std::atexit(ofOnExit);
  if (ofActiveWindow == nullptr) return;
  ofActiveWindow->installCallbacks();
  ofReseedRandom();
  ofRestartClock();
  ofActiveWindow->runLoop(app);
}

ofBaseApp* ofGetActiveApp() { return ofActiveApp; }
ofAppBaseWindow* ofGetActiveWindow() { return ofActiveWindow; }

void ofOnExit() {
  // No GL or GLUT calls here: this runs from exit processing, and the window
  // may already be going away.
  static ofEventArgs args;
  // Whoever called exit (Xlib on a lost server, the application itself),
  // freeglut's teardown calls the close notification after us: it must not
  // start a second exit, which would replace the status with 0.
  easel::platform::markExitUnderWay();
  if (ofActiveApp != nullptr) ofActiveApp->exit();
  ofCoreEvents.exitEvent.notify(nullptr, args);
  if (ofActiveApp != nullptr) {
    ofBaseApp* app = ofActiveApp;
    ofActiveApp = nullptr;
    delete app;
  }
}

int ofGetFramesDrawn() { return ofActiveWindow != nullptr ? ofActiveWindow->getFramesDrawn() : 0; }
float ofGetFpsEstimate() { return ofActiveWindow != nullptr ? ofActiveWindow->getFpsEstimate() : 0.0f; }
double ofGetLastInterval() { return ofActiveWindow != nullptr ? ofActiveWindow->getLastInterval() : 0.0; }

void ofSetTargetRate(int framesPerSecond) {
  if (ofActiveWindow != nullptr) ofActiveWindow->setTargetRate(static_cast<float>(framesPerSecond));
}

void ofHidePointer() {
  if (ofActiveWindow != nullptr) ofActiveWindow->hidePointer();
}
void ofShowPointer() {
  if (ofActiveWindow != nullptr) ofActiveWindow->showPointer();
}
void ofPlaceWindowAt(int x, int y) {
  if (ofActiveWindow != nullptr) ofActiveWindow->placeAt(x, y);
}
void ofResizeWindowTo(int width, int height) {
  if (ofActiveWindow != nullptr) ofActiveWindow->resizeTo(width, height);
}

int ofWindowLeft() { return static_cast<int>(query(&ofAppBaseWindow::getOrigin).x); }
int ofWindowTop() { return static_cast<int>(query(&ofAppBaseWindow::getOrigin).y); }
int ofDisplayWidth() { return static_cast<int>(query(&ofAppBaseWindow::getDisplaySize).x); }
int ofDisplayHeight() { return static_cast<int>(query(&ofAppBaseWindow::getDisplaySize).y); }
int ofWindowWidth() { return static_cast<int>(query(&ofAppBaseWindow::getClientSize).x); }
int ofWindowHeight() { return static_cast<int>(query(&ofAppBaseWindow::getClientSize).y); }

void ofEnableAutoProjection() {
  if (ofActiveWindow != nullptr) ofActiveWindow->enableAutoProjection();
}
void ofDisableAutoProjection() {
  if (ofActiveWindow != nullptr) ofActiveWindow->disableAutoProjection();
}
void ofFlipFullScreen() {
  if (ofActiveWindow != nullptr) ofActiveWindow->flipFullScreen();
}
void ofChooseFullScreen(bool fullScreen) {
  if (ofActiveWindow != nullptr) ofActiveWindow->chooseFullScreen(fullScreen);
}
int ofGetScreenMode() { return ofActiveWindow != nullptr ? ofActiveWindow->getScreenMode() : 0; }

void ofSetCaption(const char* caption) {
  if (ofActiveWindow != nullptr && caption != nullptr) ofActiveWindow->setCaption(std::string(caption));
}
