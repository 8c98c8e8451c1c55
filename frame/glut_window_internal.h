#pragma once
// The window module's working state, its GLUT callbacks and the input
// dispatch behind them. Not installed: the library, its driver
// (glut_window_driver.h) and its tests reach them here; sketches go through
// the operations of glut_window.h and app_runner.h.

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/app_runner.h"
#include "frame/ending.h"
#include "frame/glut_window.h"
#include "frame/platform.h"

namespace easel {

// The window module's working state, one per process, nested by how long
// each part lives.
struct GlutWindowState {
  // What one run starts with. Every window object's construction, and the
  // harness before each run, assigns a fresh Run: a field added here is
  // reset with the others.
  struct Run {
    // Counted in 64 bits: at 1,000 frames a second an int would overflow
    // after 25 days. ofGetFramesDrawn saturates at INT_MAX.
    std::uint64_t framesDrawn = 0;         // display passes completed
    std::uint64_t passesSinceReshape = 0;  // display passes since the last reshape or installCallbacks
    float fpsEstimate = 60.0f;         // frames per second, smoothed 0.9 old + 0.1 new
    double lastInterval = 0.0;         // seconds between the ends of the last two passes
    std::uint32_t prevPassMillis = 0;  // tick counter, ms, at the end of the previous pass
    bool passTimed = false;            // false: the next pass measures from the clock restart
    bool pacingOn = false;             // the idle tick sleeps to hold the target rate
    int periodMillis = 0;              // target period, whole milliseconds
    int tickMillis = 0;                // clock reading, ms, taken by the previous idle tick after its sleep
    int screenMode = OF_SCREEN_WINDOW; // OF_SCREEN_*
    bool modeChangePending = true;     // the next display pass carries out screenMode
    bool autoProjection = true;        // the display pass applies the pixel projection
    int lastButton = 0;                // GLUT button of the most recent press or release
    bool frameOwed = false;            // an update has run whose frame no display pass has drawn yet
    bool periodOpen = false;           // the tick's wait ended for X events: its update is still to come
  };

  // Where leaving full screen goes back to. Forgotten with the run only
  // while no window is open: once one is, these describe it (a windowed
  // size of 0 would reach X as a BadValue that ends the process, and a
  // forgotten position would move the window to one it never had).
  struct FullScreenMemory {
    int savedX = -1;                 // screen pixels: position before going full-screen
    int savedY = -1;
    int windowedWidth = 0;           // pixels: size to restore when leaving full-screen
    int windowedHeight = 0;
    bool fullScreenEntered = false;  // a display pass made the window full-screen and none has left it since
  };

  // The process's one real window and its display: never reset.
  struct Window {
    int clientWidth = 0;               // drawable size, pixels (set by open and reshape)
    int clientHeight = 0;
    ofBaseApp* attachedApp = nullptr;  // the application the callbacks serve; not owned
    unsigned long nativeWindow = 0;    // X window of the GL context
    bool windowOpen = false;           // open has begun: another open is refused
    bool drawableTooLarge = false;     // the drawable exceeds the largest GL size: passes do nothing until it is back
    int largestWidth = 0;              // pixels: largest drawable side along x GL draws, read at open (0 before)
    int largestHeight = 0;
    int lastOriginX = 0;               // screen pixels: the window origin as last read from GLUT
    int lastOriginY = 0;
    int lastDisplayWidth = 0;          // pixels: the screen size as last read from GLUT
    int lastDisplayHeight = 0;
    bool drawingToFront = false;       // the last pass selected the front buffer (auto-clear off)
    bool passDrawing = false;          // a display pass is calling draw or the drawEvent listeners
    bool sizeInDoubt = false;          // a reshape GLUT passed on was not the server's size: the real one may not come
    std::string caption;               // the sketch's last caption (ofSetCaption)
    bool titleHeld = false;            // a driver's title is shown instead of the caption (see holdTitle)
  };

  Run run;
  FullScreenMemory fullScreen;
  Window window;

  // What constructing a window object does: a fresh run, and, while no
  // window is open, a fresh full-screen memory.
  void resetRun() {
    run = Run();
    if (!window.windowOpen) fullScreen = FullScreenMemory();
  }
};

extern GlutWindowState windowState;
inline GlutWindowState& glutWindowState() { return windowState; }

// The GLUT callbacks, registered by installCallbacks, and the input dispatch
// behind them; tests call them as GLUT would.
namespace glut {
// Runs application code (a handler, or a notification that reaches
// listeners) from a GLUT callback. An exception ends the sketch: one line
// naming `where` and what it said, then the ending with status 1. An ending
// signal or a lost display noted meanwhile ends it as soon as the code
// returns. Once the ending is under way nothing more is called. Returns
// false when the sketch has ended: the caller stops there (under the
// harness the process goes on).
template <class Code>
bool callApp(const char* where, Code code) {
  if (ending::over()) return false;
  try {
    code();
  } catch (...) {
    ending::reportException(where);
    windowState.window.attachedApp = nullptr;
    ending::end(1);
    return false;
  }
  return !ending::takeUpArrivals();
}

// What runLoop does before GLUT's loop: attaches the application, calls its
// setup and update once, notifies setupEvent and updateEvent.
void beginRun(ofBaseApp* app);
// One frame: pending screen-mode change, viewport, clear, pixel projection,
// draw, drawEvent, swap (or, with auto-clear off, drawing to the front
// buffer and a flush), frame count and rate estimate.
void displayPass();
// Paces to the target rate, then update, updateEvent and a redisplay request.
void idleTick();

// One dispatch per kind of input: each stores what the input carries, calls
// the application's handler, then notifies its core event. The GLUT
// callbacks below are one-line trampolines into them; a driver (the
// harness) calls them directly.
//
// A key as the handlers receive it: a character key 0-255, a special key its
// GLUT code | OF_KEY_SPECIAL_BIT. Each of the four kinds (character or
// special, down or up) notifies with an argument record of its own. Escape
// (27, a character key) pressed ends the process once its handler and
// event have run.
void dispatchKey(int key, bool down);
// The pointer moved, with a button held (`dragging`: the button reported is
// the one last pressed or released) or without. Mouse input is dropped until
// the first pass has been drawn.
void dispatchMotion(int x, int y, bool dragging);
// GLUT's button states, as dispatchButton takes them.
constexpr int kButtonDown = 0;
constexpr int kButtonUp = 1;
// A button went down or up; another state only stores the position and the
// button. Dropped until the first pass has been drawn.
void dispatchButton(int button, int buttonState, int x, int y);

void hoverCallback(int x, int y);
void dragCallback(int x, int y);
void buttonCallback(int button, int state, int x, int y);
void charDownCallback(unsigned char character, int x, int y);
void charUpCallback(unsigned char character, int x, int y);
void specialDownCallback(int code, int x, int y);
void specialUpCallback(int code, int x, int y);
// Records the drawable size before the handler runs.
void reshapeCallback(int width, int height);
// The largest side open creates: beyond 16384 pixels (the smallest
// largest-viewport OpenGL 4 allows) X wraps the size around or the first
// frame exceeds what one request can carry.
constexpr int kLargestCreatedSide = 16384;
// The longest side the window may have along `axis` (0 x, 1 y), pixels:
// what GL can draw, at most what X carries. Read from GL once, when the
// window opens.
int longestSide(int axis);
// First step of reshapeCallback: a size beyond the largest GL draws is not
// passed on; the window is asked back within it and false returned.
bool admitReshape(int width, int height);
// First step of a drawable display pass: the pending screen-mode change.
void carryOutScreenMode();
// freeglut's close notification: closing the window ends the process.
void closeGuardProc();
// Has the GL driver compile a draw, changing no pixel and no GL state: what
// the driver registers with exit processing on its first compile is then
// registered before the kit's exit handler (driver_priming.cpp).
void primeTheDriver();
// Applies the key-repeat choice of ofSetKeyRepeat to the current window.
void applyKeyRepeat();
// Leaves the front buffer after a run that drew there (auto-clear off, or a
// sketch that selected GL_FRONT itself and kept it): the draw buffer back,
// and the back buffer cleared. Only for a window that is about to go
// (glut_window_front_buffer.cpp says why); does nothing without a current
// context, a window or a display.
void leaveFrontBuffer();
// Called by open right after glutInit: leaveFrontBuffer then runs in the
// opening process's exit processing, just before freeglut's own teardown.
void leaveFrontBufferBeforeTeardown();
}  // namespace glut

// Shows `text` as the window's title, cut short where X could not carry it.
void showWindowTitle(const std::string& text);

// How many leading bytes of a caption of `length` bytes fit in `limit`
// without ending inside a UTF-8 sequence (bytes that are not UTF-8 are cut
// at the limit).
std::size_t captionBytesWithin(const char* text, std::size_t length, std::size_t limit);

}  // namespace easel
