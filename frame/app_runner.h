#pragma once
// Start-up and exit, the application base class, and the operations that
// reach the active window.

#include "language.h"

#include <string>

class ofAppBaseWindow;

// The base class of every application. Override what you need; every default
// does nothing. The frame calls, on its one thread: setup once, update once,
// then update and draw every frame; input handlers as input arrives; exit once
// at process exit, after which it deletes the application.
class ofBaseApp {
 public:
  ofBaseApp() = default;
  virtual ~ofBaseApp() = default;

  virtual void setup() {}
  virtual void update() {}
  virtual void draw() {}
  virtual void exit() {}

  // The new drawable size in pixels; ofWindowWidth and ofWindowHeight already
  // report it here.
  virtual void onResize(int /*width*/, int /*height*/) {}
  // Key codes: 0-255 for character keys (Escape 27), GLUT special code | 256
  // for special keys (F1 257 ... F12 268, left 356, up 357, right 358, down 359).
  virtual void onKeyDown(int /*key*/) {}
  virtual void onKeyUp(int /*key*/) {}
  // Mouse handlers get window pixels exactly as GLUT reports them, unclamped
  // (negative or beyond the window while a button is held). Mouse input that
  // arrives before the first frame has been drawn is dropped.
  virtual void onMouseMove(int /*x*/, int /*y*/) {}
  // button: the GLUT number of the most recent press or release (0 left, 1 middle, 2 right).
  virtual void onMouseDrag(int /*x*/, int /*y*/, int /*button*/) {}
  virtual void onMouseDown(int /*x*/, int /*y*/, int /*button*/) {}
  // Called right after onMouseUpAt, without arguments.
  virtual void onMouseUp() {}
  virtual void onMouseUpAt(int /*x*/, int /*y*/, int /*button*/) {}
  // Never called by the kit; kept for applications that bring their own audio.
  virtual void onAudioIn(float* /*input*/, int /*bufferSize*/, int /*channels*/) {}
  virtual void onAudioOut(float* /*output*/, int /*bufferSize*/, int /*channels*/) {}

  int mouseX = 0;  // last pointer x, window pixels from the left edge
  int mouseY = 0;  // last pointer y, window pixels from the top edge, downward
};

// Screen modes.
enum : int {
  OF_SCREEN_WINDOW = 0,  // an ordinary window
  OF_SCREEN_FULL = 1,    // the window made full-screen
  OF_SCREEN_GAME = 2,    // GLUT game mode
};

// Makes `window` the active window and opens it: width and height in pixels,
// mode one of OF_SCREEN_*. The window object stays the caller's and must stay
// alive while the application runs. A null window leaves no window active.
//
// Without a display the process ends here with status 1 and one line on
// standard error, which names the display only when DISPLAY is set (the
// first two are followed by a line saying what to run instead):
//   easel: cannot open an X display: DISPLAY is not set
//   easel: cannot open the X display ":99"          (no server there)
//   easel: the X display ":99" does not answer      (within 5 seconds)
//
// OF_SCREEN_GAME where the display cannot change its mode (no XF86VidMode,
// as under Xvfb): the error line names the format asked for and GLUT makes
// no window. Without one GLUT would drop the display and input callbacks
// (it keeps them per window) and the idle tick's redisplay request would be
// a fatal GLUT error, so none is registered: ofStartApp runs setup and the
// first update, then GLUT's loop finds no window, says "glutMainLoop called
// with no windows created." and the sketch ends with status 1 after exit,
// exitEvent and the destructor.
void ofOpenWindow(ofAppBaseWindow* window, int width, int height, int screenMode);
// The same with a GLUT window the frame creates (and never releases).
void ofOpenOwnWindow(int width, int height, int screenMode);
// Takes ownership of `app` (may be null), zeroes its mouseX and mouseY,
// registers the exit handler, seeds the random generator, restarts the clock
// and runs the window's loop, which for a GLUT window never returns.
// SIGINT, SIGTERM and SIGHUP then end the sketch through its exit, exitEvent
// and destructor and the program's own exit processing, and then the
// process ends by the signal, unless the program set its own disposition
// for them first.
// Without an open window it says so on standard error and ends the process
// with status 1 (exit, exitEvent and the destructor still run). Called again
// while an application runs, it says so and deletes the new application
// unused; the first goes on.
void ofStartApp(ofBaseApp* app);
// The application given to ofStartApp, or null (also once the exit handler has deleted it).
ofBaseApp* ofGetActiveApp();
// The window given to ofOpenWindow or made by ofOpenOwnWindow, or null.
ofAppBaseWindow* ofGetActiveWindow();
// The exit handler ofStartApp registers with atexit: the application's exit,
// then exitEvent, then deleting the application, each that has not run yet.
// Not for direct calls.
//
// Every cause (Escape, closing the window, its destruction by another
// program, an ending signal, an exception, a lost display, the program's own
// exit) ends the process through exit, so these steps run from this handler
// in the usual reverse order of registration: after the program's atexit
// handlers registered later than ofStartApp (in setup, say), which find the
// application intact, and before the earlier ones and static destruction.
// The window and its GL context still exist then, so exit may still draw.
// The steps run on the thread that runs the loop: an exit another thread
// calls waits for them there. In a process forked from the one that called
// ofStartApp it does nothing. docs/ending.md has the whole table.
void ofOnExit();

// Each of these calls the active window; with no active window they do nothing
// and return 0 (the first setting made that early is named once on standard
// error: window settings belong in setup).
int ofGetFramesDrawn();      // display passes completed
float ofGetFpsEstimate();    // smoothed frames per second
double ofGetLastInterval();  // seconds between the ends of the last two passes, whole milliseconds
// Frames per second to pace to; 0 turns pacing off. Pacing sleeps whole
// milliseconds: 60 gives a 16 ms period; above 1000 the period is 0 and
// nothing is slowed; a negative rate never sleeps. Any rate but 0 also
// restarts the frame-rate estimate at that rate.
void ofSetTargetRate(int framesPerSecond);
void ofHidePointer();  // no cursor over the window
void ofShowPointer();  // the ordinary arrow again
// Moves the window, screen pixels; GLUT carries it out a frame or two later.
// Coordinates beyond -32768..32767 are clamped to that range.
void ofPlaceWindowAt(int x, int y);
// Resizes the window, pixels; a frame or two later. Also the size that leaving
// full screen restores. Each side is clamped to 1..the largest GL viewport side.
void ofResizeWindowTo(int width, int height);
int ofWindowLeft();     // window position on the screen, pixels
int ofWindowTop();
int ofDisplayWidth();   // screen size, pixels
int ofDisplayHeight();
int ofWindowWidth();   // drawable width, pixels
int ofWindowHeight();  // drawable height, pixels
void ofEnableAutoProjection();   // each frame starts in pixel coordinates (the default)
void ofDisableAutoProjection();  // the application sets its own matrices
// Full screen and back take effect at the next display pass; both are ignored
// in game mode, and choosing the current mode does nothing.
void ofFlipFullScreen();
void ofChooseFullScreen(bool fullScreen);
int ofGetScreenMode();  // OF_SCREEN_*: the mode asked for last, even before it is carried out
// The window title; null is ignored. A title longer than one X request can
// carry is cut short.
void ofSetCaption(const char* caption);
void ofSetCaption(const std::string& caption);
