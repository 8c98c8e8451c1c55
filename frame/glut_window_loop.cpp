// The two callbacks GLUT alternates: the display pass, which draws one frame,
// and the idle tick, which paces and updates.
#include <GL/freeglut.h>

#include <climits>
#include <cstdint>

#include "frame/drawing_lost.h"
#include "frame/ending.h"
#include "frame/events.h"
#include "frame/glut_window_driver.h"
#include "frame/platform.h"
#include "frame/services_internal.h"
#include "graphics/drawing_state.h"

namespace {

easel::GlutWindowState& state = easel::windowState;

void clearToBackground() {
  const float* rgba = ofGetBackgroundRgba();
  glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// How long an idle tick sleeps, given the modular milliseconds since the
// previous tick and the target period: never longer than one period; -1
// when it does not sleep at all (a late tick, a negative period).
int pacingSleepMillis(int elapsedMillis, int periodMillis) {
  // Elapsed below 0: the clock went back (ofRestartClock, a changed clock) or
  // jumped beyond 2^31 ms, so how long the frame took is unknown; one whole
  // period keeps the rate without freezing the sketch.
  if (elapsedMillis < 0) return periodMillis >= 0 ? periodMillis : -1;
  // A late tick does not sleep, and its lateness is not carried over.
  return elapsedMillis <= periodMillis ? periodMillis - elapsedMillis : -1;
}

// The period (ms) a tick keeps while the last update's frame is still owed
// and the sketch has no target period of its own. GLUT draws nothing while
// the window is covered, minimised or unmapped (nor does the display pass
// while a window manager marks it hidden), so the loop would otherwise spin
// through updates at a full core. A paced sketch keeps its target rate, so
// that what runs in update (timers, sound cues, a simulation) goes on; an
// unpaced one updates once per period of a 60 Hz display. The X server says
// when the window shows again (an Expose, a map) by waking the wait.
constexpr int kUndrawnPeriodMillis = 16;

// The period this tick keeps, in ms; below 0 when it keeps none.
int tickPeriodMillis() {
  // Pacing starts once the first pass has been drawn.
  const bool paced = state.run.pacingOn && state.run.framesDrawn != 0;
  if (!state.run.frameOwed) return paced ? state.run.periodMillis : -1;
  return paced && state.run.periodMillis > 0 ? state.run.periodMillis : kUndrawnPeriodMillis;
}

// After GLUT passed on a size the server did not have: the size the server
// gives the window next is the one GLUT will not report.
void takeTheServersSize() {
  int width = 0;
  int height = 0;
  if (!easel::platform::takeWindowResize(width, height)) return;
  // The same size as the sketch's: the real change may still be on its way.
  if (width != state.window.clientWidth || height != state.window.clientHeight) {
    easel::glut::reshapeCallback(width, height);
  }
}

// Marks the application's drawing part of a pass, however it ends.
class PassDrawing {
 public:
  PassDrawing() { state.window.passDrawing = true; }
  ~PassDrawing() { state.window.passDrawing = false; }
  PassDrawing(const PassDrawing&) = delete;
  PassDrawing& operator=(const PassDrawing&) = delete;
};

}  // namespace

bool easel::glut::nextPassClearsDrawing() {
  if (state.window.passDrawing || easel::ending::over()) return false;
  if (ofGetAutoClear() || !state.window.drawingToFront) return true;
  // Auto-clear off keeps what is drawn in the front buffer, but for the
  // passes that clear it.
  const GlutWindowState::Run& run = state.run;
  return run.framesDrawn <= 2 || run.passesSinceReshape <= 2;
}

void easel::glut::displayPass() {
  static ofEventArgs args;
  using easel::glut::callApp;

  // A drawable larger than GL can draw crashes the driver on the first GL
  // call: nothing happens until the reshape callback has it back.
  if (state.window.drawableTooLarge) return;
  // A window manager keeps the window mapped but out of sight (GNOME's
  // mutter minimises so): nothing to draw for, as when GLUT sees it hidden.
  if (easel::platform::windowMarkedHidden()) return;
  // The tick ended early so that GLUT could dispatch what the X server
  // sent; a redisplay that came with it (an Expose) would draw a frame
  // without its update. The update that follows asks for the frame. A
  // frame still owed is its own update's, and may be drawn.
  if (state.run.periodOpen && !state.run.frameOwed) return;
  // Nor after an ending signal or a lost display: a swap over a dead
  // connection has Mesa size the drawable from queries that failed.
  if (easel::ending::takeUpArrivals()) return;
  easel::glut::carryOutScreenMode();

  const int height = ofWindowHeight();
  glViewport(0, 0, ofWindowWidth(), height < 1 ? 1 : height);

  const bool autoClear = ofGetAutoClear();
  if (!autoClear) {
    // Without clearing, frames accumulate in the visible buffer: swapping
    // would alternate between two half-drawn pictures.
    glDrawBuffer(GL_FRONT);
    state.window.drawingToFront = true;
  } else if (state.window.drawingToFront) {
    // Auto-clear back on: the swap shows the back buffer, so draw there again.
    glDrawBuffer(GL_BACK);
    state.window.drawingToFront = false;
  }
  if (autoClear || state.run.framesDrawn <= 2) clearToBackground();

  if (state.run.autoProjection) ofApplyPixelProjection();

  {
    const PassDrawing drawing;
    if (state.window.attachedApp != nullptr && !callApp("draw", [] { state.window.attachedApp->draw(); })) return;
    if (!callApp("a drawEvent listener", [] { ofCoreEvents.drawEvent.notify(nullptr, args); })) return;
  }

  if (autoClear) {
    glutSwapBuffers();
  } else if (state.run.passesSinceReshape <= 2) {
    // Right after a reshape the window system may show stale content; the
    // first passes clear after drawing so that nothing half-sized stays.
    clearToBackground();
  } else {
    glFlush();
  }

  state.run.passesSinceReshape += 1;

  easel::glut::recordPassTiming(easel::platform::nowMillis());

  state.run.framesDrawn += 1;
  state.run.frameOwed = false;
}

void easel::glut::idleTick() {
  static ofEventArgs args;
  using easel::glut::callApp;

  if (easel::platform::windowGone()) {
    easel::ending::end(0);
    return;
  }
  if (easel::ending::takeUpArrivals()) return;
  if (state.window.sizeInDoubt) takeTheServersSize();

  // A screen-mode change needs no drawing: a hidden window carries it out
  // too. The first pass sets the mode the window opened with; that one is
  // left to it.
  if (state.run.frameOwed && state.run.framesDrawn != 0) easel::glut::carryOutScreenMode();

  const int period = tickPeriodMillis();
  int wait = -1;
  if (period >= 0) {
    // Whole milliseconds against the millisecond clock. The difference is
    // taken modulo 2^32, as the clock itself wraps, so it stays right across
    // the sign change of ofMillisSinceStart at 2^31 ms and the wrap at 2^32.
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(ofMillisSinceStart()) -
                                                   static_cast<std::uint32_t>(state.run.tickMillis));
    wait = pacingSleepMillis(elapsed, period);
  }
  bool cutShort = false;
  if (wait >= 0) {
    cutShort = easel::platform::waitForNextTick(wait) == easel::platform::WaitEnd::Input;
    // A signal ends the wait so that the sketch ends at once, before update.
    if (easel::ending::takeUpArrivals()) return;
  } else if (!state.run.periodOpen) {
    // No wait: GLUT would dispatch what came while the last frame was drawn
    // only after this update. Input already waiting goes first, as it does
    // when it ends a wait.
    cutShort = easel::platform::inputWaiting();
  }
  // Input came first: GLUT dispatches it now, and the next tick waits out
  // the rest of this same period (tickMillis stays) or, keeping none,
  // updates at once, so that the update sees it a frame earlier than after
  // the display pass.
  if (cutShort) {
    state.run.periodOpen = true;
    return;
  }
  state.run.periodOpen = false;
  state.run.tickMillis = ofMillisSinceStart();

  if (state.window.attachedApp != nullptr && !callApp("update", [] { state.window.attachedApp->update(); })) return;
  if (!callApp("an updateEvent listener", [] { ofCoreEvents.updateEvent.notify(nullptr, args); })) return;

  state.run.frameOwed = true;
  glutPostRedisplay();
}
