// Input dispatch: each GLUT input callback stores what it carries, calls the
// application's handler, then notifies its core event. Application code runs
// through callApp, so that an exception or an ending signal ends the sketch
// the normal way instead of unwinding through GLUT.
#include <GL/freeglut.h>

#include "frame/app_runner.h"
#include "frame/events.h"
#include "frame/glut_window_internal.h"

namespace {

easel::GlutWindowState& state = easel::windowState;
using easel::glut::callApp;

bool keyRepeat = true;  // held keys repeat (freeglut's own behaviour)

}  // namespace

void easel::glut::hoverCallback(int x, int y) {
  static ofMouseEventArgs args;
  if (state.run.framesDrawn == 0) return;
  if (ofBaseApp* app = state.window.attachedApp) {
    app->mouseX = x;
    app->mouseY = y;
    if (!callApp("onMouseMove", [=] { app->onMouseMove(x, y); })) return;
  }
  args.x = x;
  args.y = y;
  callApp("a mouseMoveEvent listener", [] { ofCoreEvents.mouseMoveEvent.notify(nullptr, args); });
}

void easel::glut::dragCallback(int x, int y) {
  static ofMouseEventArgs args;
  if (state.run.framesDrawn == 0) return;
  if (ofBaseApp* app = state.window.attachedApp) {
    app->mouseX = x;
    app->mouseY = y;
    if (!callApp("onMouseDrag", [=] { app->onMouseDrag(x, y, state.run.lastButton); })) return;
  }
  args.x = x;
  args.y = y;
  args.button = state.run.lastButton;
  callApp("a mouseDragEvent listener", [] { ofCoreEvents.mouseDragEvent.notify(nullptr, args); });
}

void easel::glut::buttonCallback(int button, int buttonState, int x, int y) {
  static ofMouseEventArgs args;
  if (state.run.framesDrawn == 0) return;
  ofBaseApp* app = state.window.attachedApp;
  if (app != nullptr) {
    app->mouseX = x;
    app->mouseY = y;
  }
  if (buttonState == GLUT_DOWN) {
    if (app != nullptr && !callApp("onMouseDown", [=] { app->onMouseDown(x, y, button); })) return;
    args.x = x;
    args.y = y;
    args.button = button;
    if (!callApp("a mouseDownEvent listener", [] { ofCoreEvents.mouseDownEvent.notify(nullptr, args); })) return;
  } else if (buttonState == GLUT_UP) {
    if (app != nullptr && !callApp("onMouseUpAt", [=] { app->onMouseUpAt(x, y, button); })) return;
    if (app != nullptr && !callApp("onMouseUp", [=] { app->onMouseUp(); })) return;
    args.x = x;
    args.y = y;
    args.button = button;
    if (!callApp("a mouseUpEvent listener", [] { ofCoreEvents.mouseUpEvent.notify(nullptr, args); })) return;
  }
  state.run.lastButton = button;
}

void easel::glut::charDownCallback(unsigned char character, int, int) {
  static ofKeyEventArgs args;
  const int key = character;
  if (ofBaseApp* app = state.window.attachedApp) {
    if (!callApp("onKeyDown", [=] { app->onKeyDown(key); })) return;
  }
  args.key = key;
  if (!callApp("a keyDownEvent listener", [] { ofCoreEvents.keyDownEvent.notify(nullptr, args); })) return;
  if (key == OF_KEY_ESC) ofAppGlutWindow::terminateApp();
}

void easel::glut::charUpCallback(unsigned char character, int, int) {
  static ofKeyEventArgs args;
  const int key = character;
  if (ofBaseApp* app = state.window.attachedApp) {
    if (!callApp("onKeyUp", [=] { app->onKeyUp(key); })) return;
  }
  args.key = key;
  callApp("a keyUpEvent listener", [] { ofCoreEvents.keyUpEvent.notify(nullptr, args); });
}

void easel::glut::specialDownCallback(int code, int, int) {
  static ofKeyEventArgs args;
  const int key = code | OF_KEY_SPECIAL_BIT;
  if (ofBaseApp* app = state.window.attachedApp) {
    if (!callApp("onKeyDown", [=] { app->onKeyDown(key); })) return;
  }
  args.key = key;
  callApp("a keyDownEvent listener", [] { ofCoreEvents.keyDownEvent.notify(nullptr, args); });
}

void easel::glut::specialUpCallback(int code, int, int) {
  static ofKeyEventArgs args;
  const int key = code | OF_KEY_SPECIAL_BIT;
  if (ofBaseApp* app = state.window.attachedApp) {
    if (!callApp("onKeyUp", [=] { app->onKeyUp(key); })) return;
  }
  args.key = key;
  callApp("a keyUpEvent listener", [] { ofCoreEvents.keyUpEvent.notify(nullptr, args); });
}

void easel::glut::reshapeCallback(int width, int height) {
  static ofResizeEventArgs args;
  // A sketch is never told of a size it cannot draw.
  if (!admitReshape(width, height)) return;
  state.window.clientWidth = width;
  state.window.clientHeight = height;
  if (ofBaseApp* app = state.window.attachedApp) {
    if (!callApp("onResize", [=] { app->onResize(width, height); })) return;
  }
  args.width = width;
  args.height = height;
  if (!callApp("a resizeEvent listener", [] { ofCoreEvents.resizeEvent.notify(nullptr, args); })) return;
  state.run.passesSinceReshape = 0;
}

void ofSetKeyRepeat(bool on) {
  keyRepeat = on;
  if (state.window.nativeWindow != 0) glutIgnoreKeyRepeat(on ? 0 : 1);
}

bool ofGetKeyRepeat() { return keyRepeat; }

void easel::glut::applyKeyRepeat() { glutIgnoreKeyRepeat(keyRepeat ? 0 : 1); }
