#include "frame/glut_window_internal.h"

#include <GL/freeglut.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "frame/app_runner_internal.h"
#include "frame/events.h"
#include "frame/platform.h"
#include "frame/services.h"
#include "graphics/drawing_state.h"

namespace {

easel::GlutWindowState& state = easel::windowState;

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
// viewport (a bigger window only costs buffers nobody can fill, and llvmpipe
// crashes drawing into one of 32767 by 32767). Read once the window is open,
// and never again: GL must not be asked anything while the drawable is too
// large.
int longestSide(int axis) {
  int side = axis == 0 ? state.largestWidth : state.largestHeight;
  if (side == 0) {
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    side = dims[axis];
  }
  return side >= 1 && side < kXCoordinateMax ? side : kXCoordinateMax;
}

// GLUT's answers about the window mean something (see getOrigin).
bool serverCanAnswer() { return !easel::platform::displayLost() && !easel::platform::windowGone(); }

// freeglut's fatal errors. Without this, freeglut tears itself down first,
// which calls the close notification, which ends the process with status 0.
// freeglut expects this never to return.
void fatalGlutError(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  const char* words = text;
  while (*words == ' ') ++words;
  std::fprintf(stderr, "easel: freeglut: %s\n", words);
  // finishSketch does nothing once an exit is under way, when exit's own
  // handlers may be running and a second exit would be undefined.
  easel::finishSketch(1);
  std::fflush(nullptr);
  _exit(1);
}

// Saturating conversion for periods: 1000 / rate may be NaN or beyond int.
int periodFromQuotient(double quotient) {
  if (std::isnan(quotient)) return 0;
  if (quotient >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (quotient <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(quotient);  // truncates toward zero
}

}  // namespace

easel::GlutWindowState easel::windowState;

ofAppGlutWindow::ofAppGlutWindow() {
  const easel::GlutWindowState fresh;
  state.framesDrawn = fresh.framesDrawn;
  state.passesSinceReshape = fresh.passesSinceReshape;
  state.fpsEstimate = fresh.fpsEstimate;
  state.lastInterval = fresh.lastInterval;
  state.prevPassMillis = fresh.prevPassMillis;
  state.passTimed = fresh.passTimed;
  state.pacingOn = fresh.pacingOn;
  state.periodMillis = fresh.periodMillis;
  state.tickMillis = fresh.tickMillis;
  state.screenMode = OF_SCREEN_WINDOW;
  state.modeChangePending = fresh.modeChangePending;
  if (!state.windowOpen) {
    // Once a window is open these describe it: a windowed size of 0 would
    // reach X as a BadValue that ends the process, and a forgotten saved
    // position would move the window to one it never had.
    state.savedX = fresh.savedX;
    state.savedY = fresh.savedY;
    state.windowedWidth = fresh.windowedWidth;
    state.windowedHeight = fresh.windowedHeight;
    state.fullScreenEntered = fresh.fullScreenEntered;
  }
  state.autoProjection = fresh.autoProjection;
  state.lastButton = fresh.lastButton;
  // clientWidth/Height, attachedApp, nativeWindow and the rest of the real
  // window's record keep their values.
}

void ofAppGlutWindow::open(int width, int height, int screenMode) {
  // GLUT cannot be initialised twice, and its attempt ends the process from
  // inside freeglut: refuse before any GLUT call.
  if (state.windowOpen) {
    std::fputs("easel: one window per process: a window is already open (ofOpenWindow, ofOpenOwnWindow or open "
               "called again)\n",
               stderr);
    easel::finishSketch(1);
    return;
  }
  state.windowOpen = true;
  easel::platform::requireDisplay();
  glutInitErrorFunc(fatalGlutError);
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
    if (glutGetWindow() != 0) {
      state.largestWidth = longestSide(0);
      state.largestHeight = longestSide(1);
    }
  } else {
    // Beyond 16384 pixels (the smallest largest-viewport OpenGL 4 allows)
    // X wraps the size around or the first frame exceeds what one request
    // can carry. A side of 0 or less is left to freeglut, which then picks
    // its default size.
    glutInitWindowSize(width > kLargestCreatedSide ? kLargestCreatedSide : width,
                       height > kLargestCreatedSide ? kLargestCreatedSide : height);
    glutCreateWindow("");
    ofApplyDrawingDefaults();
    state.largestWidth = longestSide(0);
    state.largestHeight = longestSide(1);
    // Another client may impose a size too; a window manager that reads the
    // hints refuses a larger one before the reshape callback has to.
    easel::platform::advertiseLargestSize(easel::platform::currentWindow(), state.largestWidth,
                                          state.largestHeight);
    // A window larger than GL can draw is brought down to that size by the
    // first display pass, before its buffers are ever shown.
    state.windowedWidth = clampTo(glutGet(GLUT_WINDOW_WIDTH), 1, state.largestWidth);
    state.windowedHeight = clampTo(glutGet(GLUT_WINDOW_HEIGHT), 1, state.largestHeight);
  }

  state.clientWidth = glutGet(GLUT_WINDOW_WIDTH);
  state.clientHeight = glutGet(GLUT_WINDOW_HEIGHT);
  if (glutGetWindow() != 0) {
    state.lastOriginX = glutGet(GLUT_WINDOW_X);
    state.lastOriginY = glutGet(GLUT_WINDOW_Y);
  }
  state.lastDisplayWidth = glutGet(GLUT_SCREEN_WIDTH);
  state.lastDisplayHeight = glutGet(GLUT_SCREEN_HEIGHT);
  easel::platform::displayAnswered();
}

void ofAppGlutWindow::installCallbacks() {
  // Game mode that could not be entered leaves no window to attach to; GLUT
  // itself reports that when its loop starts.
  if (glutGetWindow() == 0) return;
  glutMouseFunc(easel::glut::buttonCallback);
  glutMotionFunc(easel::glut::dragCallback);
  glutPassiveMotionFunc(easel::glut::hoverCallback);
  glutIdleFunc(easel::glut::idleTick);
  glutDisplayFunc(easel::glut::displayPass);
  glutKeyboardFunc(easel::glut::charDownCallback);
  glutKeyboardUpFunc(easel::glut::charUpCallback);
  glutSpecialFunc(easel::glut::specialDownCallback);
  glutSpecialUpFunc(easel::glut::specialUpCallback);
  glutReshapeFunc(easel::glut::reshapeCallback);

  state.passesSinceReshape = 0;

  // Closing the window: freeglut's own close action would tear GLUT down
  // before exit, leaving the exit handlers without a window or context.
  glutCloseFunc(easel::glut::closeGuardProc);
  // A window destroyed by another client is not reported by freeglut at all.
  state.nativeWindow = easel::platform::currentWindow();
  easel::platform::watchWindow(state.nativeWindow);
  easel::glut::applyKeyRepeat();
  // A lost server: freeglut's exit-time teardown of the dead connection
  // would only add misleading lines after the one naming the cause.
  easel::platform::endOnDisplayLoss(easel::runExitSequence);
}

void ofAppGlutWindow::runLoop(ofBaseApp* app) {
  easel::glut::beginRun(app);
  glutMainLoop();
}

void easel::glut::beginRun(ofBaseApp* app) {
  static ofEventArgs args;
  state.attachedApp = app;
  if (app != nullptr) {
    if (!callApp("setup", [app] { app->setup(); })) return;
    if (!callApp("update", [app] { app->update(); })) return;
  }
  if (!callApp("a setupEvent listener", [] { ofCoreEvents.setupEvent.notify(nullptr, args); })) return;
  callApp("an updateEvent listener", [] { ofCoreEvents.updateEvent.notify(nullptr, args); });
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

int ofAppGlutWindow::getFramesDrawn() {
  // Saturates rather than wrapping, so the count never reads negative or
  // falls back (INT_MAX frames is 414 days at 60 a second).
  return state.framesDrawn > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(state.framesDrawn);
}
float ofAppGlutWindow::getFpsEstimate() { return state.fpsEstimate; }
double ofAppGlutWindow::getLastInterval() { return state.lastInterval; }

// About a destroyed window, or from a lost connection, GLUT answers with
// whatever memory held: the queries then give the values last read. An X
// error on the query itself marks the window gone, so ask again after it.
ofPoint ofAppGlutWindow::getOrigin() {
  if (serverCanAnswer()) {
    const int x = glutGet(GLUT_WINDOW_X);
    const int y = glutGet(GLUT_WINDOW_Y);
    if (serverCanAnswer()) {
      state.lastOriginX = x;
      state.lastOriginY = y;
    }
  }
  return ofPoint(static_cast<float>(state.lastOriginX), static_cast<float>(state.lastOriginY), 0.0f);
}

ofPoint ofAppGlutWindow::getClientSize() {
  return ofPoint(static_cast<float>(state.clientWidth), static_cast<float>(state.clientHeight), 0.0f);
}

ofPoint ofAppGlutWindow::getDisplaySize() {
  if (serverCanAnswer()) {
    state.lastDisplayWidth = glutGet(GLUT_SCREEN_WIDTH);
    state.lastDisplayHeight = glutGet(GLUT_SCREEN_HEIGHT);
  }
  return ofPoint(static_cast<float>(state.lastDisplayWidth), static_cast<float>(state.lastDisplayHeight), 0.0f);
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

void ofAppGlutWindow::setCaption(const std::string& caption) {
  // X ends the process (BadLength) on a title longer than one request carries.
  const std::size_t limit = easel::platform::largestPropertyBytes();
  const std::size_t length = std::char_traits<char>::length(caption.c_str());  // GLUT stops at a NUL
  if (limit == 0 || length <= limit) {
    glutSetWindowTitle(caption.c_str());
    return;
  }
  glutSetWindowTitle(caption.substr(0, easel::captionBytesWithin(caption.c_str(), length, limit)).c_str());
}

std::size_t easel::captionBytesWithin(const char* text, std::size_t length, std::size_t limit) {
  if (length <= limit) return length;
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // text[limit] is the first byte left out. When it continues a sequence
  // that began within the last three kept bytes and would run past the
  // limit, that sequence goes too; anything else is not UTF-8 and is cut
  // where the limit falls.
  if ((byte(limit) & 0xC0u) != 0x80u) return limit;
  for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
    const unsigned lead = byte(limit - back);
    if ((lead & 0xC0u) == 0x80u) continue;
    const std::size_t sequence = lead >= 0xF0u ? 4 : lead >= 0xE0u ? 3 : lead >= 0xC0u ? 2 : 1;
    return sequence > back ? limit - back : limit;
  }
  return limit;
}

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

bool easel::glut::admitReshape(int width, int height) {
  const int largestWidth = longestSide(0);
  const int largestHeight = longestSide(1);
  if (width <= largestWidth && height <= largestHeight) {
    state.drawableTooLarge = false;
    return true;
  }
  // Imposed by another client: brought back the way the kit's own requests
  // are clamped. Until the window is back, the sketch is told nothing and
  // no pass draws.
  state.drawableTooLarge = true;
  glutReshapeWindow(clampTo(width, 1, largestWidth), clampTo(height, 1, largestHeight));
  return false;
}

void easel::glut::carryOutScreenMode() {
  if (state.screenMode == OF_SCREEN_GAME || !state.modeChangePending) return;
  if (state.screenMode == OF_SCREEN_FULL) {
    // Asked for again while still full-screen (a request cancelled by
    // another before a pass): the position to come back to stays.
    if (!state.fullScreenEntered) {
      state.savedX = glutGet(GLUT_WINDOW_X);
      state.savedY = glutGet(GLUT_WINDOW_Y);
      state.fullScreenEntered = true;
    }
    glutFullScreen();
  } else if (state.screenMode == OF_SCREEN_WINDOW) {
    // No windowed size is known after a game-mode start; X refuses a side of 0.
    if (state.windowedWidth >= 1 && state.windowedHeight >= 1) {
      glutReshapeWindow(state.windowedWidth, state.windowedHeight);
    }
    // Only a window that really went full-screen has a position to go back
    // to; the first pass, or a request that cancelled a pending one, leaves
    // the window where it is.
    if (state.fullScreenEntered) {
      glutPositionWindow(state.savedX, state.savedY);
      state.fullScreenEntered = false;
    }
  }
  state.modeChangePending = false;
}

void ofAppGlutWindow::enableAutoProjection() { state.autoProjection = true; }
void ofAppGlutWindow::disableAutoProjection() { state.autoProjection = false; }

void ofAppGlutWindow::setDisplayModeText(const std::string& text) { displayModeText = text; }

void ofAppGlutWindow::terminateApp() {
  ofWriteLog(OF_VERBOSE, "GLUT OF app is being terminated!");
  easel::finishSketch(0);
}

void easel::glut::closeGuardProc() { easel::finishSketch(0); }
