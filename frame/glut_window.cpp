#include "frame/glut_window.h"

#include <GL/freeglut.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "frame/app_runner.h"
#include "frame/events.h"
#include "frame/platform.h"
#include "frame/services.h"
#include "graphics/drawing_state.h"

namespace {

easel::GlutWindowState state;

// GLUT keeps pointers into its argument vector, so it lives for the process.
char programName[] = "easel";
char* glutArgv[] = {programName, nullptr};

// X carries window positions in 16 signed bits; beyond them a move wraps.
constexpr int kXCoordinateMin = -32768;
constexpr int kXCoordinateMax = 32767;
constexpr int kLargestCreatedSide = 16384;

int clampTo(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The longest side a window may have along one axis: X rejects a drawable
// wider than its coordinates reach, and GL draws no further than its largest
// viewport (a bigger window only costs buffers nobody can fill).
int longestSide(int axis) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  const int side = dims[axis];
  return side >= 1 && side < kXCoordinateMax ? side : kXCoordinateMax;
}

// Saturating conversion for periods: 1000 / rate may be NaN or beyond int.
int periodFromQuotient(double quotient) {
  if (std::isnan(quotient)) return 0;
  if (quotient >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (quotient <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(quotient);  // truncates toward zero
}

void clearToBackground() {
  const float* rgba = ofGetBackgroundRgba();
  glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

easel::GlutWindowState& easel::glutWindowState() { return state; }

ofAppGlutWindow::ofAppGlutWindow() {
  const easel::GlutWindowState fresh;
  state.framesDrawn = fresh.framesDrawn;
  state.passesSinceReshape = fresh.passesSinceReshape;
  state.fpsEstimate = fresh.fpsEstimate;
  state.lastInterval = fresh.lastInterval;
  state.prevPassSeconds = fresh.prevPassSeconds;
  state.pacingOn = fresh.pacingOn;
  state.periodMillis = fresh.periodMillis;
  state.tickMillis = fresh.tickMillis;
  state.screenMode = OF_SCREEN_WINDOW;
  state.modeChangePending = fresh.modeChangePending;
  state.savedX = fresh.savedX;
  state.savedY = fresh.savedY;
  state.windowedWidth = fresh.windowedWidth;
  state.windowedHeight = fresh.windowedHeight;
  state.autoProjection = fresh.autoProjection;
  state.lastButton = fresh.lastButton;
  // clientWidth/Height, attachedApp and nativeWindow describe the process's
  // one real window and keep their values.
}

void ofAppGlutWindow::open(int width, int height, int screenMode) {
  easel::platform::requireDisplay();
  int argc = 1;
  glutInit(&argc, glutArgv);

  if (!displayModeText.empty()) {
    glutInitDisplayString(displayModeText.c_str());
  } else {
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
  }

  state.screenMode = screenMode;
  state.modeChangePending = true;

  if (screenMode == OF_SCREEN_GAME) {
    char gameMode[64];
    std::snprintf(gameMode, sizeof gameMode, "%dx%d:%d@%d", width, height, 32, 60);
    glutGameModeString(gameMode);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) == 0) {
      ofWriteLog(OF_ERROR, "game mode error: selected format (%s) not available \n", gameMode);
    }
    glutEnterGameMode();
  } else {
    // Beyond 16384 pixels (the smallest largest-viewport OpenGL 4 allows)
    // X wraps the size around or the first frame exceeds what one request
    // can carry. A side of 0 or less is left to freeglut, which then picks
    // its default size.
    glutInitWindowSize(width > kLargestCreatedSide ? kLargestCreatedSide : width,
                       height > kLargestCreatedSide ? kLargestCreatedSide : height);
    glutCreateWindow("");
    ofApplyDrawingDefaults();
    // A window larger than GL can draw is brought down to that size by the
    // first display pass, before its buffers are ever shown.
    state.windowedWidth = clampTo(glutGet(GLUT_WINDOW_WIDTH), 1, longestSide(0));
    state.windowedHeight = clampTo(glutGet(GLUT_WINDOW_HEIGHT), 1, longestSide(1));
  }

  state.clientWidth = glutGet(GLUT_WINDOW_WIDTH);
  state.clientHeight = glutGet(GLUT_WINDOW_HEIGHT);
}

void ofAppGlutWindow::installCallbacks() {
  // Game mode that could not be entered leaves no window to attach to; GLUT
  // itself reports that when its loop starts.
  if (glutGetWindow() == 0) return;
  glutMouseFunc(buttonCallback);
  glutMotionFunc(dragCallback);
  glutPassiveMotionFunc(hoverCallback);
  glutIdleFunc(idleTick);
  glutDisplayFunc(displayPass);
  glutKeyboardFunc(charDownCallback);
  glutKeyboardUpFunc(charUpCallback);
  glutSpecialFunc(specialDownCallback);
  glutSpecialUpFunc(specialUpCallback);
  glutReshapeFunc(reshapeCallback);

  state.passesSinceReshape = 0;

  // Closing the window: freeglut's own close action would tear GLUT down
  // before exit, leaving the exit handlers without a window or context.
  glutCloseFunc(closeGuardProc);
  // A window destroyed by another client is not reported by freeglut at all.
  state.nativeWindow = easel::platform::currentWindow();
  easel::platform::watchWindow(state.nativeWindow);
}

void ofAppGlutWindow::runLoop(ofBaseApp* app) {
  static ofEventArgs args;
  state.attachedApp = app;
  if (app != nullptr) {
    app->setup();
    app->update();
  }
  ofCoreEvents.setupEvent.notify(nullptr, args);
  ofCoreEvents.updateEvent.notify(nullptr, args);
  glutMainLoop();
}

void ofAppGlutWindow::hidePointer() { glutSetCursor(GLUT_CURSOR_NONE); }
void ofAppGlutWindow::showPointer() { glutSetCursor(GLUT_CURSOR_LEFT_ARROW); }
void ofAppGlutWindow::placeAt(int x, int y) {
  glutPositionWindow(clampTo(x, kXCoordinateMin, kXCoordinateMax), clampTo(y, kXCoordinateMin, kXCoordinateMax));
}

void ofAppGlutWindow::resizeTo(int width, int height) {
  // X refuses a side of 0 with an error that ends the process, and freeglut
  // passes a negative side on as a huge unsigned one.
  width = clampTo(width, 1, longestSide(0));
  height = clampTo(height, 1, longestSide(1));
  glutReshapeWindow(width, height);
  state.windowedWidth = width;
  state.windowedHeight = height;
}

int ofAppGlutWindow::getFramesDrawn() { return state.framesDrawn; }
float ofAppGlutWindow::getFpsEstimate() { return state.fpsEstimate; }
double ofAppGlutWindow::getLastInterval() { return state.lastInterval; }

ofPoint ofAppGlutWindow::getOrigin() {
  return ofPoint(static_cast<float>(glutGet(GLUT_WINDOW_X)), static_cast<float>(glutGet(GLUT_WINDOW_Y)), 0.0f);
}

ofPoint ofAppGlutWindow::getClientSize() {
  return ofPoint(static_cast<float>(state.clientWidth), static_cast<float>(state.clientHeight), 0.0f);
}

ofPoint ofAppGlutWindow::getDisplaySize() {
  return ofPoint(static_cast<float>(glutGet(GLUT_SCREEN_WIDTH)), static_cast<float>(glutGet(GLUT_SCREEN_HEIGHT)),
                 0.0f);
}

void ofAppGlutWindow::setTargetRate(float framesPerSecond) {
  if (framesPerSecond == 0.0f) {
    state.pacingOn = false;
    return;
  }
  state.pacingOn = true;
  state.periodMillis = periodFromQuotient(1000.0 / static_cast<double>(framesPerSecond));
  state.fpsEstimate = framesPerSecond;
}

void ofAppGlutWindow::setCaption(const std::string& caption) { glutSetWindowTitle(caption.c_str()); }

int ofAppGlutWindow::getScreenMode() { return state.screenMode; }

void ofAppGlutWindow::chooseFullScreen(bool fullScreen) {
  if (state.screenMode == OF_SCREEN_GAME) return;
  const int wanted = fullScreen ? OF_SCREEN_FULL : OF_SCREEN_WINDOW;
  if (state.screenMode == wanted) return;
  state.screenMode = wanted;
  state.modeChangePending = true;
}

void ofAppGlutWindow::flipFullScreen() {
  if (state.screenMode == OF_SCREEN_GAME) return;
  state.modeChangePending = true;
  state.screenMode = state.screenMode == OF_SCREEN_WINDOW ? OF_SCREEN_FULL : OF_SCREEN_WINDOW;
}

void ofAppGlutWindow::enableAutoProjection() { state.autoProjection = true; }
void ofAppGlutWindow::disableAutoProjection() { state.autoProjection = false; }

void ofAppGlutWindow::setDisplayModeText(const std::string& text) { displayModeText = text; }

void ofAppGlutWindow::terminateApp() {
  ofWriteLog(OF_VERBOSE, "GLUT OF app is being terminated!");
  easel::platform::endProcess();
}

void ofAppGlutWindow::closeGuardProc() { easel::platform::endProcess(); }

void ofAppGlutWindow::displayPass() {
  static ofEventArgs args;

  if (state.screenMode != OF_SCREEN_GAME && state.modeChangePending) {
    if (state.screenMode == OF_SCREEN_FULL) {
      state.savedX = glutGet(GLUT_WINDOW_X);
      state.savedY = glutGet(GLUT_WINDOW_Y);
      glutFullScreen();
    } else if (state.screenMode == OF_SCREEN_WINDOW) {
      glutReshapeWindow(state.windowedWidth, state.windowedHeight);
      if (state.framesDrawn > 0) glutPositionWindow(state.savedX, state.savedY);
    }
    state.modeChangePending = false;
  }

  const int height = ofWindowHeight();
  glViewport(0, 0, ofWindowWidth(), height < 1 ? 1 : height);

  const bool autoClear = ofGetAutoClear();
  if (!autoClear) {
    // Without clearing, frames accumulate in the visible buffer: swapping
    // would alternate between two half-drawn pictures.
    glDrawBuffer(GL_FRONT);
    state.drawingToFront = true;
  } else if (state.drawingToFront) {
    // Auto-clear back on: the swap shows the back buffer, so draw there again.
    glDrawBuffer(GL_BACK);
    state.drawingToFront = false;
  }
  if (autoClear || state.framesDrawn <= 2) clearToBackground();

  if (state.autoProjection) ofApplyPixelProjection();

  if (state.attachedApp != nullptr) state.attachedApp->draw();
  ofCoreEvents.drawEvent.notify(nullptr, args);

  if (autoClear) {
    glutSwapBuffers();
  } else if (state.passesSinceReshape <= 2) {
    // Right after a reshape the window system may show stale content; the
    // first passes clear after drawing so that nothing half-sized stays.
    clearToBackground();
  } else {
    glFlush();
  }

  state.passesSinceReshape += 1;

  const float now = ofSecondsSinceStart();
  const double interval = static_cast<double>(now) - static_cast<double>(state.prevPassSeconds);
  if (interval > 0.00001) {
    const float rate = static_cast<float>(1.0 / interval);
    state.fpsEstimate = 0.9f * state.fpsEstimate + 0.1f * rate;
  }
  state.lastInterval = interval;
  state.prevPassSeconds = now;

  state.framesDrawn += 1;
}

void ofAppGlutWindow::idleTick() {
  static ofEventArgs args;

  if (easel::platform::windowGone()) {
    easel::platform::endProcess();
    return;
  }

  if (state.framesDrawn != 0 && state.pacingOn) {
    // Whole milliseconds against the millisecond clock; 64-bit so that a
    // clock wrap or an extreme period cannot overflow.
    const std::int64_t elapsed = static_cast<std::int64_t>(ofMillisSinceStart()) - state.tickMillis;
    if (elapsed <= state.periodMillis) {
      const std::int64_t wait = state.periodMillis - elapsed;
      easel::platform::sleepMillis(wait > INT_MAX ? INT_MAX : static_cast<int>(wait));
    }
  }
  state.tickMillis = ofMillisSinceStart();

  if (state.attachedApp != nullptr) state.attachedApp->update();
  ofCoreEvents.updateEvent.notify(nullptr, args);

  glutPostRedisplay();
}

// ---- Input dispatch: store, call the handler, then notify -------------------

void ofAppGlutWindow::hoverCallback(int x, int y) {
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

void ofAppGlutWindow::dragCallback(int x, int y) {
  static ofMouseEventArgs args;
  if (state.framesDrawn <= 0) return;
  if (ofBaseApp* app = state.attachedApp) {
    app->mouseX = x;
    app->mouseY = y;
    app->onMouseDrag(x, y, state.lastButton);
  }
  args.x = x;
  args.y = y;
  args.button = state.lastButton;
  ofCoreEvents.mouseDragEvent.notify(nullptr, args);
}

void ofAppGlutWindow::buttonCallback(int button, int buttonState, int x, int y) {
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
      app->onMouseUpAt(x, y, button);
      app->onMouseUp();
    }
    args.x = x;
    args.y = y;
    args.button = button;
    ofCoreEvents.mouseUpEvent.notify(nullptr, args);
  }
  state.lastButton = button;
}

void ofAppGlutWindow::charDownCallback(unsigned char character, int, int) {
  static ofKeyEventArgs args;
  const int key = character;
  if (state.attachedApp != nullptr) state.attachedApp->onKeyDown(key);
  args.key = key;
  ofCoreEvents.keyDownEvent.notify(nullptr, args);
  if (key == 27) terminateApp();
}

void ofAppGlutWindow::charUpCallback(unsigned char character, int, int) {
  static ofKeyEventArgs args;
  const int key = character;
  if (state.attachedApp != nullptr) state.attachedApp->onKeyUp(key);
  args.key = key;
  ofCoreEvents.keyUpEvent.notify(nullptr, args);
}

void ofAppGlutWindow::specialDownCallback(int code, int, int) {
  static ofKeyEventArgs args;
  const int key = code | OF_KEY_SPECIAL_BIT;
  if (state.attachedApp != nullptr) state.attachedApp->onKeyDown(key);
  args.key = key;
  ofCoreEvents.keyDownEvent.notify(nullptr, args);
}

void ofAppGlutWindow::specialUpCallback(int code, int, int) {
  static ofKeyEventArgs args;
  const int key = code | OF_KEY_SPECIAL_BIT;
  if (state.attachedApp != nullptr) state.attachedApp->onKeyUp(key);
  args.key = key;
  ofCoreEvents.keyUpEvent.notify(nullptr, args);
}

void ofAppGlutWindow::reshapeCallback(int width, int height) {
  static ofResizeEventArgs args;
  state.clientWidth = width;
  state.clientHeight = height;
  if (state.attachedApp != nullptr) state.attachedApp->onResize(width, height);
  args.width = width;
  args.height = height;
  ofCoreEvents.resizeEvent.notify(nullptr, args);
  state.passesSinceReshape = 0;
}
