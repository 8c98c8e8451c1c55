// The two callbacks GLUT alternates: the display pass, which draws one frame,
// and the idle tick, which paces and updates.
#include <GL/freeglut.h>

#include <climits>
#include <cstdint>

#include "frame/app_runner_internal.h"
#include "frame/events.h"
#include "frame/glut_window_internal.h"
#include "frame/platform.h"
#include "frame/services.h"
#include "graphics/drawing_state.h"

namespace {

easel::GlutWindowState& state = easel::windowState;

void clearToBackground() {
  const float* rgba = ofGetBackgroundRgba();
  glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

void easel::glut::displayPass() {
  static ofEventArgs args;

  // A drawable larger than GL can draw crashes the driver on the first GL
  // call: nothing happens until the reshape callback has it back.
  if (state.drawableTooLarge) return;
  easel::glut::carryOutScreenMode();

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

void easel::glut::idleTick() {
  static ofEventArgs args;

  if (easel::platform::windowGone()) {
    easel::finishSketch(0);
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
