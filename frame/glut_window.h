#pragma once
// The window interface and its GLUT implementation: opening, the callbacks,
// the display pass, frame pacing and screen modes, and input dispatch.

#include "language.h"

#include <string>

#include "keys.h"
#include "point.h"

class ofBaseApp;

// What the frame needs from a window. Every default does nothing and returns 0.
class ofAppBaseWindow {
 public:
  virtual ~ofAppBaseWindow() = default;

  virtual void open(int /*width*/, int /*height*/, int /*screenMode*/) {}
  virtual void installCallbacks() {}
  virtual void runLoop(ofBaseApp* /*app*/) {}
  virtual void hidePointer() {}
  virtual void showPointer() {}
  virtual void placeAt(int /*x*/, int /*y*/) {}
  virtual void resizeTo(int /*width*/, int /*height*/) {}
  virtual int getFramesDrawn() { return 0; }
  virtual float getFpsEstimate() { return 0.0f; }
  virtual double getLastInterval() { return 0.0; }
  virtual ofPoint getOrigin() { return ofPoint(); }
  virtual ofPoint getClientSize() { return ofPoint(); }
  virtual ofPoint getDisplaySize() { return ofPoint(); }
  virtual void setTargetRate(float /*framesPerSecond*/) {}
  virtual void setCaption(const std::string& /*caption*/) {}
  virtual int getScreenMode() { return 0; }
  virtual void chooseFullScreen(bool /*fullScreen*/) {}
  virtual void flipFullScreen() {}
  virtual void enableAutoProjection() {}
  virtual void disableAutoProjection() {}
};

// The GLUT window. GLUT callbacks carry no context, so its working state is one
// process-wide record; constructing a window object resets its counters,
// estimate, pacing and screen mode. Before any window is open it also forgets
// the windowed size and the place leaving full screen returns to; once one is
// open those stay, so a second object cannot break the running window. One
// window per process: GLUT cannot be initialised twice.
class ofAppGlutWindow : public ofAppBaseWindow {
 public:
  ofAppGlutWindow();
  ~ofAppGlutWindow() override = default;

  // Initialises GLUT and creates a double-buffered RGBA window with alpha and
  // depth and an empty title, or enters game mode for OF_SCREEN_GAME.
  // Without a display, or with one that does not answer within a few seconds
  // at any point of the opening, the process ends with status 1 and one line
  // on standard error naming the display. A second open (ofOpenWindow,
  // ofOpenOwnWindow or open itself, called again) ends the process before
  // any GLUT call: one line, the exit sequence, status 1. From here on a
  // fatal freeglut error ends it with status 1 too, after the exit sequence,
  // on one line starting "easel: freeglut: ".
  // A side of 0 or less gets freeglut's default (300); a side beyond 16384,
  // or beyond what GL can draw, is brought down to that instead of wrapping
  // around in X's 16-bit sizes.
  void open(int width, int height, int screenMode) override;
  // Registers the GLUT callbacks, the close notification and the window watch.
  void installCallbacks() override;
  // Calls setup and update once, notifies setupEvent and updateEvent, then runs
  // GLUT's main loop, which never returns.
  void runLoop(ofBaseApp* app) override;
  void hidePointer() override;  // no cursor over the window
  void showPointer() override;  // the left arrow
  // Screen pixels; GLUT moves the window a frame or two later. Not remembered
  // for leaving full screen. Each coordinate is clamped to -32768..32767, the
  // range X carries, instead of wrapping around.
  void placeAt(int x, int y) override;
  // Pixels, a frame or two later; also the size leaving full screen restores.
  // Each side is clamped to 1..the largest GL viewport side (at most 32767):
  // X ends the process on a side of 0, and a larger window cannot be drawn.
  void resizeTo(int width, int height) override;
  int getFramesDrawn() override;     // display passes completed since construction
  float getFpsEstimate() override;   // frames per second, each pass 0.9 old + 0.1 new
  double getLastInterval() override; // seconds between the ends of the last two passes
  // Window position on the screen, pixels. Once the window is destroyed or
  // the connection lost, the last values read: GLUT would answer with
  // whatever memory held.
  ofPoint getOrigin() override;
  // Drawable size, pixels, set by open and each reshape. A size beyond the
  // largest the window can draw (imposed by another client; the window
  // manager is told the largest) is neither recorded nor passed on to
  // onResize and resizeEvent: the window is asked back within it, nothing
  // is drawn until it is, and the size it comes back to is passed on.
  ofPoint getClientSize() override;
  ofPoint getDisplaySize() override; // screen size, pixels; the last values read, as for getOrigin
  // 0 turns pacing off and keeps the period and estimate; any other rate turns
  // it on with a period of 1000 / rate whole milliseconds (truncated; NaN gives
  // 0, a period beyond the int range saturates) and sets the estimate to rate.
  void setTargetRate(float framesPerSecond) override;
  // The window title, up to its first NUL, cut to what one X request can
  // carry (about 16 MB with BIG-REQUESTS) at a whole UTF-8 character.
  void setCaption(const std::string& caption) override;
  int getScreenMode() override;  // OF_SCREEN_*, as last asked for
  // Both are carried out by the next display pass and ignored in game mode;
  // going full screen saves the position that coming back restores. A
  // request that cancels a pending one before a pass leaves the window where
  // it is.
  void chooseFullScreen(bool fullScreen) override;
  void flipFullScreen() override;
  void enableAutoProjection() override;   // each pass sets pixel coordinates before draw
  void disableAutoProjection() override;  // the application sets its own matrices

  // A GLUT display string used instead of the default mode at the next open.
  void setDisplayModeText(const std::string& text);
  const std::string& getDisplayModeText() const { return displayModeText; }

  // Ends the sketch with status 0 (Escape does this): exit, exitEvent, the
  // destructor, then the process's exit handlers. Called during an ending,
  // it only notes the call.
  static void terminateApp();

 private:
  std::string displayModeText;
};

// Held keys: on (the start value) delivers the repeats of a held key, each
// as a key-up and a key-down, as the keyboard sends them; off delivers one
// key-down and one key-up per press, which suits toggles. May be called
// before or after the window opens.
void ofSetKeyRepeat(bool on);
bool ofGetKeyRepeat();
