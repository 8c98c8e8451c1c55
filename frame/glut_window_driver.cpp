// Frames made by a driver instead of GLUT's loop, in the one window.
#include "frame/glut_window_driver.h"

#include <GL/freeglut.h>

#include "frame/app_runner.h"
#include "frame/platform.h"

namespace {

easel::GlutWindowState& state = easel::windowState;

void noDisplay() {}

// The last size GLUT reported while the reshape callback was held back.
int quietWidth = -1;
int quietHeight = -1;
void noteQuietReshape(int width, int height) {
  quietWidth = width;
  quietHeight = height;
}

// Asks GLUT for the size and processes events until `reached` holds,
// `abandon` does, or `seconds` pass.
template <class Reached>
easel::glut::SizeWait waitForSize(int width, int height, double seconds, Reached reached, bool (*abandon)()) {
  glutReshapeWindow(width, height);
  easel::platform::PauseLimit limit(seconds);
  while (!reached()) {
    if (abandon != nullptr && abandon()) break;
    glutMainLoopEvent();
    if (reached()) break;
    if (limit.spent()) return easel::glut::SizeWait{false, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)};
    limit.pause();
  }
  return easel::glut::SizeWait();
}

bool hasSize(int width, int height) {
  return state.window.clientWidth == width && state.window.clientHeight == height;
}

}  // namespace

void easel::glut::takeOverCallbacks() {
  glutDisplayFunc(noDisplay);
  glutIdleFunc(nullptr);
  glutMouseFunc(nullptr);
  glutMotionFunc(nullptr);
  glutPassiveMotionFunc(nullptr);
  glutKeyboardFunc(nullptr);
  glutKeyboardUpFunc(nullptr);
  glutSpecialFunc(nullptr);
  glutSpecialUpFunc(nullptr);
  // The close notification ends the run; freeglut must carry on after it.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
}

void easel::glut::pumpEvents() { glutMainLoopEvent(); }

void easel::glut::pumpUntilFirstFrame() {
  for (int i = 0; i < 500 && ofGetFramesDrawn() == 0; ++i) glutMainLoopEvent();
}

void easel::glut::detachApp() { state.window.attachedApp = nullptr; }

bool easel::glut::windowUsable() { return glutGetWindow() != 0 && !easel::platform::windowGone(); }

easel::glut::SizeWait easel::glut::resizeAndWait(int width, int height, double seconds, bool (*abandon)()) {
  if (hasSize(width, height)) return SizeWait();
  return waitForSize(width, height, seconds, [=] { return hasSize(width, height); }, abandon);
}

easel::glut::SizeWait easel::glut::reopenWindow(int width, int height, double seconds) {
  state.resetRun();
  state.fullScreen.windowedWidth = width;
  state.fullScreen.windowedHeight = height;
  if (glutGet(GLUT_FULL_SCREEN) != 0) glutLeaveFullScreen();
  // The empty title of a fresh window, and no caption of an earlier run's.
  state.window.caption.clear();
  state.window.titleHeld = false;
  glutSetWindowTitle("");
  if (hasSize(width, height)) return SizeWait();
  // GLUT reports the size to a note of the driver's instead of the reshape
  // callback; the size the window module records is set here.
  quietWidth = quietHeight = -1;
  glutReshapeFunc(noteQuietReshape);
  const SizeWait waited =
      waitForSize(width, height, seconds, [=] { return quietWidth == width && quietHeight == height; }, nullptr);
  if (waited.reached) {
    state.window.clientWidth = width;
    state.window.clientHeight = height;
  }
  return waited;
}

void easel::glut::idleThrough(void (*idle)()) { glutIdleFunc(idle); }

void easel::glut::holdPicture(bool hold) { glutDisplayFunc(hold ? noDisplay : displayPass); }

void easel::glut::requestFrame() { glutPostRedisplay(); }

void easel::glut::holdTitle(const std::string& title) {
  state.window.titleHeld = true;
  easel::showWindowTitle(title);
}

void easel::glut::releaseTitle() {
  if (!state.window.titleHeld) return;
  state.window.titleHeld = false;
  easel::showWindowTitle(state.window.caption);
}

void easel::glut::carryOnRun() {
  const GlutWindowState::Run fresh;
  state.run.pacingOn = fresh.pacingOn;
  state.run.periodMillis = fresh.periodMillis;
  state.run.autoProjection = fresh.autoProjection;
}
