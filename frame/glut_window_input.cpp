// Input dispatch: one function per kind of input (keys, pointer motion,
// buttons) stores what the input carries, calls the application's handler,
// then notifies its core event; GLUT's callbacks are trampolines into them.
// Application code runs through callApp, so that an exception or an ending
// signal ends the sketch the normal way instead of unwinding through GLUT.
#include <GL/freeglut.h>

#include "frame/app_runner.h"
#include "frame/events.h"
#include "frame/glut_window_internal.h"
#include "frame/platform.h"

static_assert(easel::glut::kButtonDown == GLUT_DOWN && easel::glut::kButtonUp == GLUT_UP,
              "dispatchButton takes GLUT's button states");

namespace {

easel::GlutWindowState& state = easel::windowState;
using easel::glut::callApp;

bool keyRepeat = true;  // held keys repeat (freeglut's own behaviour)

// Each callback's own argument record, reused by every call: a field it
// does not write keeps its earlier value.
ofKeyEventArgs keyArgs[2][2];  // [special key][key down]
ofMouseEventArgs hoverArgs;    // its button is never written and stays 0
ofMouseEventArgs dragArgs;
ofMouseEventArgs buttonArgs;   // one for press and release

// The first-frame guard and the pointer store every mouse input begins
// with. False drops the input (no pass has been drawn yet: nothing is
// stored, called or notified); otherwise `app`, if any, holds the position.
bool admitPointer(ofBaseApp* app, int x, int y) {
  if (state.run.framesDrawn == 0) return false;
  if (app != nullptr) {
    app->mouseX = x;
    app->mouseY = y;
  }
  return true;
}

}  // namespace

void easel::glut::dispatchKey(int key, bool down) {
  // Character and special keys notify the same events with records of their own.
  ofKeyEventArgs& args = keyArgs[(key & OF_KEY_SPECIAL_BIT) != 0 ? 1 : 0][down ? 1 : 0];
  if (ofBaseApp* app = state.window.attachedApp) {
    const bool handled = down ? callApp("onKeyDown", [=] { app->onKeyDown(key); })
                              : callApp("onKeyUp", [=] { app->onKeyUp(key); });
    if (!handled) return;
  }
  args.key = key;
  const bool notified =
      down ? callApp("a keyDownEvent listener", [&args] { ofCoreEvents.keyDownEvent.notify(nullptr, args); })
           : callApp("a keyUpEvent listener", [&args] { ofCoreEvents.keyUpEvent.notify(nullptr, args); });
  // Only a character key can be Escape: special keys carry bit 8.
  if (notified && down && key == OF_KEY_ESC) ofAppGlutWindow::terminateApp();
}

void easel::glut::dispatchMotion(int x, int y, bool dragging) {
  ofBaseApp* const app = state.window.attachedApp;
  if (!admitPointer(app, x, y)) return;
  if (dragging) {
    if (app != nullptr && !callApp("onMouseDrag", [=] { app->onMouseDrag(x, y, state.run.lastButton); })) return;
    dragArgs.x = x;
    dragArgs.y = y;
    dragArgs.button = state.run.lastButton;
    callApp("a mouseDragEvent listener", [] { ofCoreEvents.mouseDragEvent.notify(nullptr, dragArgs); });
  } else {
    if (app != nullptr && !callApp("onMouseMove", [=] { app->onMouseMove(x, y); })) return;
    hoverArgs.x = x;
    hoverArgs.y = y;
    callApp("a mouseMoveEvent listener", [] { ofCoreEvents.mouseMoveEvent.notify(nullptr, hoverArgs); });
  }
}

void easel::glut::dispatchButton(int button, int buttonState, int x, int y) {
  ofBaseApp* const app = state.window.attachedApp;
  if (!admitPointer(app, x, y)) return;
  if (buttonState == kButtonDown) {
    if (app != nullptr && !callApp("onMouseDown", [=] { app->onMouseDown(x, y, button); })) return;
    buttonArgs.x = x;
    buttonArgs.y = y;
    buttonArgs.button = button;
    if (!callApp("a mouseDownEvent listener", [] { ofCoreEvents.mouseDownEvent.notify(nullptr, buttonArgs); })) {
      return;
    }
  } else if (buttonState == kButtonUp) {
    if (app != nullptr && !callApp("onMouseUpAt", [=] { app->onMouseUpAt(x, y, button); })) return;
    if (app != nullptr && !callApp("onMouseUp", [=] { app->onMouseUp(); })) return;
    buttonArgs.x = x;
    buttonArgs.y = y;
    buttonArgs.button = button;
    if (!callApp("a mouseUpEvent listener", [] { ofCoreEvents.mouseUpEvent.notify(nullptr, buttonArgs); })) return;
  }
  state.run.lastButton = button;
}

void easel::glut::hoverCallback(int x, int y) { dispatchMotion(x, y, false); }
void easel::glut::dragCallback(int x, int y) { dispatchMotion(x, y, true); }
void easel::glut::buttonCallback(int button, int buttonState, int x, int y) {
  dispatchButton(button, buttonState, x, y);
}
void easel::glut::charDownCallback(unsigned char character, int, int) { dispatchKey(character, true); }
void easel::glut::charUpCallback(unsigned char character, int, int) { dispatchKey(character, false); }
void easel::glut::specialDownCallback(int code, int, int) { dispatchKey(code | OF_KEY_SPECIAL_BIT, true); }
void easel::glut::specialUpCallback(int code, int, int) { dispatchKey(code | OF_KEY_SPECIAL_BIT, false); }

void easel::glut::reshapeCallback(int width, int height) {
  static ofResizeEventArgs args;
  // GLUT passes on any ConfigureNotify, and any client can send one with any
  // size: only a size the server confirms is the window's.
  if (!easel::platform::windowHasSize(state.window.nativeWindow, width, height)) {
    // A window manager may announce a size (a synthetic ConfigureNotify)
    // before it gives it; GLUT then passes on no reshape when the real one
    // comes, as the size is the one it passed last. The idle tick takes the
    // server's next size instead.
    state.window.sizeInDoubt = true;
    return;
  }
  state.window.sizeInDoubt = false;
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
  if (state.window.nativeWindow != 0) easel::glut::applyKeyRepeat();
}

bool ofGetKeyRepeat() { return keyRepeat; }

void easel::glut::applyKeyRepeat() {
  // freeglut's own check stays only where the kit cannot tell repeats itself:
  // it drops a release and the press after it whenever the key is down by
  // the time it reads the release, a real press after a release included.
  glutIgnoreKeyRepeat(easel::platform::filterKeyRepeats(keyRepeat) ? 0 : 1);
}
