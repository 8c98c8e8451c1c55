#pragma once
// Driving the window module's frames from outside GLUT's loop: what the test
// harness, the gl tests and the benchmarks need to make frames themselves in
// the process's one window, in the order GLUT's loop makes them. Not
// installed.

#include <cstdint>
#include <string>

#include "frame/glut_window_internal.h"
#include "frame/services_internal.h"

namespace easel::glut {

// Hands the frames to the driver: GLUT's display callback does nothing (GLUT
// insists on one while it processes events), and the idle and input
// callbacks go, so that neither GLUT's own redisplays nor real X input (a
// pointer crossing the window on a desktop) reach the sketch. Resizes and
// the close notification still come from GLUT; closing the window ends the
// run without GLUT ending the process afterwards. Call once the window is
// open, and again after each installCallbacks, which registers them all.
void takeOverCallbacks();

// Processes the X events GLUT has queued, once, as its loop does between
// the idle tick and the display pass.
void pumpEvents();

// Processes events until GLUT has drawn the first frame (the map, the first
// reshape and the display pass nobody asked for) as the main loop would,
// with the window module's callbacks installed; gives up after 500 rounds.
void pumpUntilFirstFrame();

// The idle tick as GLUT's loop turns it: a tick that X events cut short
// (input waiting, or arriving in its wait) leaves its update to the next
// one, after GLUT has dispatched them; this makes those turns until the
// update has run, or `going` (asked after each part) turns false.
template <class Going>
bool tickUntilUpdated(Going going) {
  idleTick();
  if (!going()) return false;
  while (windowState.run.periodOpen) {
    pumpEvents();
    if (!going()) return false;
    idleTick();
    if (!going()) return false;
  }
  return true;
}
inline void tickUntilUpdated() {
  tickUntilUpdated([] { return true; });
}

// One frame as GLUT's loop makes it: the idle tick (not for a run's first
// frame, which GLUT draws before its first tick; see tickUntilUpdated), the
// queued X events, `beforePass`, then the display pass. `going` is asked
// after each part: once it is false (the sketch ended itself) the frame
// stops there. True when the display pass has run and the sketch is still
// going.
template <class Going, class BeforePass>
bool stepFrame(bool firstOfRun, Going going, BeforePass beforePass) {
  if (!firstOfRun && !tickUntilUpdated(going)) return false;
  pumpEvents();
  if (!going()) return false;
  beforePass();
  displayPass();
  return going();
}

// The display pass's timing step, handed the tick counter's reading (ms) at
// the end of the pass, so that the loop, a test and a fixed-step driver
// share it: the interval since the previous pass (since the clock restart
// for a run's first), the estimate moved to 0.9 old + 0.1 new where the
// interval exceeds 10 microseconds, and the reading kept for the next pass.
// The difference is taken modulo 2^32, as the counter wraps: a whole number
// of milliseconds, exact at any age (seconds in a float lose whole
// milliseconds within hours).
inline void recordPassTiming(std::uint32_t nowMillis) {
  GlutWindowState::Run& run = windowState.run;
  const std::uint32_t previous = run.passTimed ? run.prevPassMillis : clockStartMillis();
  const double interval = static_cast<double>(static_cast<std::uint32_t>(nowMillis - previous)) / 1000.0;
  if (interval > 0.00001) {
    const float rate = static_cast<float>(1.0 / interval);
    run.fpsEstimate = 0.9f * run.fpsEstimate + 0.1f * rate;
  }
  run.lastInterval = interval;
  run.prevPassMillis = nowMillis;
  run.passTimed = true;
}

// The callbacks stop calling the application (it ended, or the driver is
// done with it); their events are still notified.
void detachApp();

// The last display pass drew to the front buffer (auto-clear off): its
// picture is on the screen, not in the back buffer.
inline bool drawsToFront() { return windowState.window.drawingToFront; }

// The process's window is there to draw into: open, neither closed nor
// destroyed.
bool windowUsable();

// How waiting for a size ended: not `reached` when the deadline passed
// first; the window then had the size GLUT reported.
struct SizeWait {
  bool reached = true;
  int shownWidth = 0;   // pixels
  int shownHeight = 0;
};

// Resizes the window, as a window manager would, and waits (`seconds` at
// most) until GLUT has passed the new size through the reshape callback.
// Asking for the current size does nothing, as X would. Stops waiting, as
// reached, once `abandon` (when given) returns true.
SizeWait resizeAndWait(int width, int height, double seconds, bool (*abandon)() = nullptr);

// Gives the open window back for a new run as open leaves it: a fresh run
// record, `width` by `height` as the size leaving full screen restores, full
// screen left, an empty title, and that size, waited for (`seconds` at most) without the
// reshape callback, so that no listener hears of it.
SizeWait reopenWindow(int width, int height, double seconds);

// ---- Runs that carry on one another (live mode) ---------------------------

// From now on GLUT's idle callback is `idle` instead of idleTick, which
// `idle` calls itself: a driver that keeps GLUT's loop works between ticks.
// installCallbacks registers idleTick again.
void idleThrough(void (*idle)());

// While held, display passes do nothing: the window keeps showing the last
// picture drawn (GLUT still asks for passes, after an Expose say). Released,
// the display pass is GLUT's display callback again.
void holdPicture(bool hold);

// Asks GLUT for a display pass at its next turn.
void requestFrame();

// Shows `title` in place of the sketch's caption; captions the sketch sets
// meanwhile are kept, not shown. releaseTitle shows the sketch's last
// caption again.
void holdTitle(const std::string& title);
void releaseTitle();

// The run record for a run that follows another in the window and carries
// on its frames (a live swap): the frame count, the pass timing, the screen
// mode and the state of the loop's waits stay; what a sketch sets up for
// itself goes back to what a fresh run has (no target rate, the pixel
// projection on).
void carryOnRun();

}  // namespace easel::glut
