// Input dispatch: each GLUT input callback stores what it carries, calls the
// application's handler, then notifies its core event.
#include <GL/freeglut.h>

#include "frame/app_runner.h"
#include "frame/events.h"
#include "frame/glut_window_internal.h"

namespace {
// Alias for the one window state these callbacks share: lastButton, written by buttonCallback, is
// what dragCallback later reports.
easel::GlutWindowState& state = easel::windowState;
}  // namespace

// Motion that arrives before the first frame is drawn is dropped whole: neither the app's mouseX
// and mouseY nor the event's listeners see it.
void easel::glut::hoverCallback(int x, int y) {
  static ofMouseEventArgs args;
  if (state.framesDrawn <= 0) return;
  if (ofBaseApp* app = state.attachedApp) {
    app->mouseX = x;
    app->mouseY = y;
    app->onMouseMove(x, y);
  }
  args.x = x;
  args.y = y;
  ofCoreEvents.mouseMoveEvent.notify(nullptr, args);
}

void easel::glut::dragCallback(int x, int y) {
  static ofMouseEventArgs args;
  if (state.framesDrawn <= 0) return;
  if (ofBaseApp* app = state.attachedApp) {
    app->mouseX = x;
    app->mouseY = y;
    // GLUT's motion callback carries no button, so the one from the latest press or release stands
    // in.
    app->onMouseDrag(x, y, state.lastButton);
  }
  args.x = x;
  args.y = y;
  args.button = state.lastButton;
  ofCoreEvents.mouseDragEvent.notify(nullptr, args);
}

void easel::glut::buttonCallback(int button, int buttonState, int x, int y) {
  static ofMouseEventArgs args;
  if (state.framesDrawn <= 0) return;
  ofBaseApp* app = state.attachedApp;
  if (app != nullptr) {
    app->mouseX = x;
    app->mouseY = y;
  }
  if (buttonState == GLUT_DOWN) {
    if (app != nullptr) app->onMouseDown(x, y, button);
    args.x = x;
    args.y = y;
    args.button = button;
    ofCoreEvents.mouseDownEvent.notify(nullptr, args);
  } else if (buttonState == GLUT_UP) {
    if (app != nullptr) {
      // The app hears a release twice, first with position and button, then through the plain
      // form; the event fires once, after both.
      app->onMouseUpAt(x, y, button);
      app->onMouseUp();
    }
    args.x = x;
    args.y = y;
    args.button = button;
    ofCoreEvents.mouseUpEvent.notify(nullptr, args);
  }
  // Set last, and on releases too, so during the handlers above lastButton still names the
  // previous button.
  state.lastButton = button;
}

// Unlike the mouse callbacks, keys are not held back until a frame has been drawn.
void easel::glut::charDownCallback(unsigned char character, int, int) {
  static ofKeyEventArgs args;
  const int key = character;
  if (state.attachedApp != nullptr) state.attachedApp->onKeyDown(key);
  args.key = key;
  ofCoreEvents.keyDownEvent.notify(nullptr, args);
  // Runs with or without an attached app, so a handler cannot keep Esc from reaching this call.
  if (key == 27) ofAppGlutWindow::terminateApp();
}

void easel::glut::charUpCallback(unsigned char character, int, int) {
  static ofKeyEventArgs args;
  const int key = character;
  if (state.attachedApp != nullptr) state.attachedApp->onKeyUp(key);
  args.key = key;
  ofCoreEvents.keyUpEvent.notify(nullptr, args);
}

void easel::glut::specialDownCallback(int code, int, int) {
  static ofKeyEventArgs args;
  // Left arrow is GLUT code 100, which alone would read as 'd'; 100 | 256 gives 356.
  const int key = code | OF_KEY_SPECIAL_BIT;
  if (state.attachedApp != nullptr) state.attachedApp->onKeyDown(key);
  args.key = key;
  ofCoreEvents.keyDownEvent.notify(nullptr, args);
}

void easel::glut::specialUpCallback(int code, int, int) {
  static ofKeyEventArgs args;
  // Same bit as on the press, so a release carries the code its press had.
  const int key = code | OF_KEY_SPECIAL_BIT;
  if (state.attachedApp != nullptr) state.attachedApp->onKeyUp(key);
  args.key = key;
  ofCoreEvents.keyUpEvent.notify(nullptr, args);
}

void easel::glut::reshapeCallback(int width, int height) {
  static ofResizeEventArgs args;
  // A sketch is never told of a size it cannot draw.
  if (!admitReshape(width, height)) return;
  // Stored before the handler and listeners run, so they find the new size in the state.
  state.clientWidth = width;
  state.clientHeight = height;
  if (state.attachedApp != nullptr) state.attachedApp->onResize(width, height);
  args.width = width;
  args.height = height;
  ofCoreEvents.resizeEvent.notify(nullptr, args);
  // A refused reshape returns earlier, leaving this count and the stored size as they were.
  state.passesSinceReshape = 0;
}
