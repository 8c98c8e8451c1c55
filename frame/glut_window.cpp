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

#include "frame/ending.h"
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

int clampTo(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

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
  easel::ending::endNow(1);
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

// The longest side a window may have along one axis: X rejects a drawable
// wider than its coordinates reach, and GL draws no further than its largest
// viewport (a bigger window only costs buffers nobody can fill, and llvmpipe
// crashes drawing into one of 32767 by 32767). Read once the window is open,
// and never again: GL must not be asked anything while the drawable is too
// large.
int easel::glut::longestSide(int axis) {
  int side = axis == 0 ? state.window.largestWidth : state.window.largestHeight;
  if (side == 0) {
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    side = dims[axis];
  }
  return side >= 1 && side < kXCoordinateMax ? side : kXCoordinateMax;
}

ofAppGlutWindow::ofAppGlutWindow() { state.resetRun(); }

void ofAppGlutWindow::open(int width, int height, int screenMode) {
  // GLUT cannot be initialised twice, and its attempt ends the process from
  // inside freeglut: refuse before any GLUT call.
  if (state.window.windowOpen) {
    std::fputs("easel: one window per process: a window is already open (ofOpenWindow, ofOpenOwnWindow or open "
               "called again)\n",
               stderr);
    easel::ending::end(1);
    return;
  }
  state.window.windowOpen = true;
  easel::platform::requireDisplay();
  glutInitErrorFunc(fatalGlutError);
  int argc = 1;
  glutInit(&argc, glutArgv);
  easel::glut::leaveFrontBufferBeforeTeardown();
  // Both connections are open: the server answers. What follows may take
  // long on a slow CPU, which is no reason to give up on the display.
  easel::platform::displayAnswered();

  if (!displayModeText.empty()) {
    glutInitDisplayString(displayModeText.c_str());
  } else {
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
  }

  state.run.screenMode = screenMode;
  state.run.modeChangePending = true;

  if (screenMode == OF_SCREEN_GAME) {
    char gameMode[64];
    std::snprintf(gameMode, sizeof gameMode, "%dx%d:%d@%d", width, height, 32, 60);
    glutGameModeString(gameMode);
    if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) == 0) {
      ofWriteLog(OF_ERROR, "game mode error: selected format (%s) not available \n", gameMode);
    }
    glutEnterGameMode();
    if (glutGetWindow() != 0) {
      easel::glut::primeTheDriver();
      state.window.largestWidth = easel::glut::longestSide(0);
      state.window.largestHeight = easel::glut::longestSide(1);
    }
  } else {
    // A side of 0 or less is left to freeglut, which then picks its default
    // size.
    using easel::glut::kLargestCreatedSide;
    glutInitWindowSize(width > kLargestCreatedSide ? kLargestCreatedSide : width,
                       height > kLargestCreatedSide ? kLargestCreatedSide : height);
    // Left to itself freeglut opens at (-1, -1), one pixel off the screen,
    // which nobody moves when no window manager runs: a window partly off
    // the screen cannot be read back without Composite. With a manager,
    // placement stays its own (a position given here would be a demand).
    if (!easel::platform::windowManagerRuns()) glutInitWindowPosition(0, 0);
    glutCreateWindow("");
    easel::platform::nameWindowClass(easel::platform::currentWindow());
    ofApplyDrawingDefaults();
    easel::glut::primeTheDriver();
    state.window.largestWidth = easel::glut::longestSide(0);
    state.window.largestHeight = easel::glut::longestSide(1);
    // Another client may impose a size too; a window manager that reads the
    // hints refuses a larger one before the reshape callback has to.
    easel::platform::advertiseLargestSize(easel::platform::currentWindow(), state.window.largestWidth,
                                          state.window.largestHeight);
    // A window larger than GL can draw is brought down to that size by the
    // first display pass, before its buffers are ever shown.
    state.fullScreen.windowedWidth = clampTo(glutGet(GLUT_WINDOW_WIDTH), 1, state.window.largestWidth);
    state.fullScreen.windowedHeight = clampTo(glutGet(GLUT_WINDOW_HEIGHT), 1, state.window.largestHeight);
  }

  state.window.clientWidth = glutGet(GLUT_WINDOW_WIDTH);
  state.window.clientHeight = glutGet(GLUT_WINDOW_HEIGHT);
  if (glutGetWindow() != 0) {
    state.window.lastOriginX = glutGet(GLUT_WINDOW_X);
    state.window.lastOriginY = glutGet(GLUT_WINDOW_Y);
  }
  state.window.lastDisplayWidth = glutGet(GLUT_SCREEN_WIDTH);
  state.window.lastDisplayHeight = glutGet(GLUT_SCREEN_HEIGHT);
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

  state.run.passesSinceReshape = 0;

  // Closing the window: freeglut's own close action would tear GLUT down
  // before exit, leaving the exit handlers without a window or context.
  glutCloseFunc(easel::glut::closeGuardProc);
  // A window destroyed by another client is not reported by freeglut at all.
  state.window.nativeWindow = easel::platform::currentWindow();
  easel::platform::watchWindow(state.window.nativeWindow);
  easel::glut::applyKeyRepeat();
  // A lost server ends the sketch as any cause does, its X calls failing harmlessly.
  easel::platform::watchConnections();
  // freeglut's exit-time teardown calls the close notification from now on.
  easel::ending::watchForProcessExit();
}

void ofAppGlutWindow::runLoop(ofBaseApp* app) {
  easel::glut::beginRun(app);
  glutMainLoop();
}

void easel::glut::beginRun(ofBaseApp* app) {
  static ofEventArgs args;
  state.window.attachedApp = app;
  if (app != nullptr) {
    if (!callApp("setup", [app] { app->setup(); })) return;
    if (!callApp("update", [app] { app->update(); })) return;
  }
  state.run.frameOwed = true;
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
  width = clampTo(width, 1, easel::glut::longestSide(0));
  height = clampTo(height, 1, easel::glut::longestSide(1));
  glutReshapeWindow(width, height);
  state.fullScreen.windowedWidth = width;
  state.fullScreen.windowedHeight = height;
}

int ofAppGlutWindow::getFramesDrawn() {
  // Saturates rather than wrapping, so the count never reads negative or
  // falls back (INT_MAX frames is 414 days at 60 a second).
  return state.run.framesDrawn > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX
                                                                   : static_cast<int>(state.run.framesDrawn);
}
float ofAppGlutWindow::getFpsEstimate() { return state.run.fpsEstimate; }
double ofAppGlutWindow::getLastInterval() { return state.run.lastInterval; }

// About a destroyed window, or from a lost connection, GLUT answers with
// whatever memory held: the queries then give the values last read. An X
// error on the query itself marks the window gone, so ask again after it.
ofPoint ofAppGlutWindow::getOrigin() {
  if (serverCanAnswer()) {
    const int x = glutGet(GLUT_WINDOW_X);
    const int y = glutGet(GLUT_WINDOW_Y);
    if (serverCanAnswer()) {
      state.window.lastOriginX = x;
      state.window.lastOriginY = y;
    }
  }
  return ofPoint(static_cast<float>(state.window.lastOriginX), static_cast<float>(state.window.lastOriginY), 0.0f);
}

ofPoint ofAppGlutWindow::getClientSize() {
  return ofPoint(static_cast<float>(state.window.clientWidth), static_cast<float>(state.window.clientHeight), 0.0f);
}

ofPoint ofAppGlutWindow::getDisplaySize() {
  // GLUT keeps the size the screen had when it started; a RandR change
  // (a projector plugged in) shows only in the server's answer.
  int width = 0;
  int height = 0;
  if (serverCanAnswer() && easel::platform::screenSize(width, height)) {
    state.window.lastDisplayWidth = width;
    state.window.lastDisplayHeight = height;
  }
  return ofPoint(static_cast<float>(state.window.lastDisplayWidth), static_cast<float>(state.window.lastDisplayHeight),
                 0.0f);
}

void ofAppGlutWindow::setTargetRate(float framesPerSecond) {
  if (framesPerSecond == 0.0f) {
    state.run.pacingOn = false;
    return;
  }
  state.run.pacingOn = true;
  state.run.periodMillis = periodFromQuotient(1000.0 / static_cast<double>(framesPerSecond));
  state.run.fpsEstimate = framesPerSecond;
}

void ofAppGlutWindow::setCaption(const std::string& caption) {
  state.window.caption = caption;
  if (!state.window.titleHeld) easel::showWindowTitle(caption);
}

void easel::showWindowTitle(const std::string& text) {
  // X ends the process (BadLength) on a title longer than one request carries.
  const std::size_t limit = easel::platform::largestPropertyBytes();
  const std::size_t length = std::char_traits<char>::length(text.c_str());  // GLUT stops at a NUL
  if (limit == 0 || length <= limit) {
    glutSetWindowTitle(text.c_str());
    return;
  }
  glutSetWindowTitle(text.substr(0, easel::captionBytesWithin(text.c_str(), length, limit)).c_str());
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

int ofAppGlutWindow::getScreenMode() { return state.run.screenMode; }

void ofAppGlutWindow::chooseFullScreen(bool fullScreen) {
  if (state.run.screenMode == OF_SCREEN_GAME) return;
  const int wanted = fullScreen ? OF_SCREEN_FULL : OF_SCREEN_WINDOW;
  if (state.run.screenMode == wanted) return;
  state.run.screenMode = wanted;
  state.run.modeChangePending = true;
}

void ofAppGlutWindow::flipFullScreen() {
  if (state.run.screenMode == OF_SCREEN_GAME) return;
  state.run.modeChangePending = true;
  state.run.screenMode = state.run.screenMode == OF_SCREEN_WINDOW ? OF_SCREEN_FULL : OF_SCREEN_WINDOW;
}

bool easel::glut::admitReshape(int width, int height) {
  const int largestWidth = easel::glut::longestSide(0);
  const int largestHeight = easel::glut::longestSide(1);
  if (width <= largestWidth && height <= largestHeight) {
    state.window.drawableTooLarge = false;
    return true;
  }
  // Imposed by another client: brought back to the size the sketch had
  // (within the largest, should that size be unknown). Until the window is
  // back, the sketch is told nothing and no pass draws.
  state.window.drawableTooLarge = true;
  const int previousWidth = state.window.clientWidth >= 1 ? state.window.clientWidth : width;
  const int previousHeight = state.window.clientHeight >= 1 ? state.window.clientHeight : height;
  glutReshapeWindow(clampTo(previousWidth, 1, largestWidth), clampTo(previousHeight, 1, largestHeight));
  return false;
}

void easel::glut::carryOutScreenMode() {
  if (state.run.screenMode == OF_SCREEN_GAME || !state.run.modeChangePending) return;
  if (state.run.screenMode == OF_SCREEN_FULL) {
    // Asked for again while still full-screen (a request cancelled by
    // another before a pass): the position to come back to stays.
    if (!state.fullScreen.fullScreenEntered) {
      state.fullScreen.savedX = glutGet(GLUT_WINDOW_X);
      state.fullScreen.savedY = glutGet(GLUT_WINDOW_Y);
      state.fullScreen.fullScreenEntered = true;
    }
    // Moving or resizing a window GLUT already has full-screen would end
    // full screen instead.
    const bool entering = glutGet(GLUT_FULL_SCREEN) == 0;
    glutFullScreen();
    // A window manager makes the window cover its screen as it is now.
    // Without one freeglut moves the window itself, by an offset that
    // mirrors where it was, to the size the screen had when GLUT started:
    // the window is put over the whole screen, as it is now, from (0, 0),
    // as far as GL draws.
    int screenWidth = 0;
    int screenHeight = 0;
    if (entering && !easel::platform::windowManagerRuns() && easel::platform::screenSize(screenWidth, screenHeight)) {
      glutPositionWindow(0, 0);
      glutReshapeWindow(clampTo(screenWidth, 1, easel::glut::longestSide(0)),
                        clampTo(screenHeight, 1, easel::glut::longestSide(1)));
    }
  } else if (state.run.screenMode == OF_SCREEN_WINDOW) {
    // No windowed size is known after a game-mode start; X refuses a side of 0.
    if (state.fullScreen.windowedWidth >= 1 && state.fullScreen.windowedHeight >= 1) {
      glutReshapeWindow(state.fullScreen.windowedWidth, state.fullScreen.windowedHeight);
    }
    // Only a window that really went full-screen has a position to go back
    // to; the first pass, or a request that cancelled a pending one, leaves
    // the window where it is. A window manager puts it back itself when
    // full screen ends, and many apply a move to the corner of their frame
    // rather than to the window, which would walk it down by the title bar
    // every round trip: the kit moves it only where no manager runs.
    if (state.fullScreen.fullScreenEntered) {
      if (!easel::platform::windowManagerRuns()) {
        glutPositionWindow(state.fullScreen.savedX, state.fullScreen.savedY);
      }
      state.fullScreen.fullScreenEntered = false;
    }
  }
  state.run.modeChangePending = false;
}

void ofAppGlutWindow::enableAutoProjection() { state.run.autoProjection = true; }
void ofAppGlutWindow::disableAutoProjection() { state.run.autoProjection = false; }

void ofAppGlutWindow::setDisplayModeText(const std::string& text) { displayModeText = text; }

void ofAppGlutWindow::terminateApp() {
  ofWriteLog(OF_VERBOSE, "GLUT OF app is being terminated!");
  easel::ending::end(0);
}

void easel::glut::closeGuardProc() { easel::ending::end(0); }
