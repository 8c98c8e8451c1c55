#pragma once
// A test harness for sketches: runs an application in the process's one
// window without GLUT's loop, one frame at a time, on a fixed-step clock and a
// fixed random seed; feeds it input through the kit's own dispatch; reads the
// window's picture back; finishes the run as process exit would, without
// ending the process. Needs no test framework: failures are exceptions and
// check results that carry a message.

#include "../frame/language.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "../frame/app_runner.h"
#include "../frame/keys.h"
#include "picture.h"

namespace easel::testing {

// Mouse buttons as the kit's handlers number them.
constexpr int kLeftButton = 0;
constexpr int kMiddleButton = 1;
constexpr int kRightButton = 2;

// Thrown by an operation on a run whose sketch has ended itself (Escape, the
// window closed): what() is "the sketch ended with status N".
class SketchEnded : public std::runtime_error {
 public:
  // The report for a sketch that ended with `status`.
  explicit SketchEnded(int status);
  // The status the process would have ended with.
  int status() const { return status_; }

 private:
  int status_;
};

// How a run is set up.
struct HarnessOptions {
  int width = 500;       // drawable size, pixels (at least 1 each)
  int height = 500;
  int frameMillis = 16;  // clock advance per frame, milliseconds (0 or more)
  int randomSeed = 1;    // the random generator's seed, instead of the tick count
};

// One run of one application in the process's one window (GLUT cannot be
// initialised twice). Runs may follow one another in a process, each harness
// object running one sketch, one at a time; a later run gets the window back
// at its size with a fresh window state, an empty title and the drawing
// defaults, but not
// what a sketch left behind beyond those (core-event listeners, saved
// styles, circle segments, GL state set directly), so one process per test
// is the surest. Everything happens on the calling thread.
class SketchHarness {
 public:
  // Keeps the options; nothing opens before start.
  explicit SketchHarness(HarnessOptions options = HarnessOptions());
  // Finishes a run still under way, as finish() does.
  ~SketchHarness();
  SketchHarness(const SketchHarness&) = delete;
  SketchHarness& operator=(const SketchHarness&) = delete;

  // Opens the window (the first run of the process) or sets the shared one
  // to the options' size, takes ownership of `app` (null is allowed: only the
  // core events then run), and starts it as ofStartApp does: mouse fields
  // zeroed, callbacks installed, the fixed seed, the clock restarted at 0,
  // setup, the first update, setupEvent, updateEvent, then the window's first
  // reshape. No frame is drawn yet. std::logic_error when this harness has
  // already run a sketch or another run is under way.
  void start(ofBaseApp* app);
  // Constructs App from `args`, starts it and returns it; the reference is
  // valid until the run finishes (the exit sequence deletes the application).
  template <class App, class... Args>
  App& start(Args&&... args) {
    static_assert(std::is_base_of<ofBaseApp, App>::value, "App must derive from ofBaseApp");
    App* app = new App(std::forward<Args>(args)...);
    start(static_cast<ofBaseApp*>(app));
    return *app;
  }

  // Draws `frames` frames (0 or more), each at frameMillis after the previous
  // one: the first frame of a run is the display pass GLUT runs before its
  // first idle tick; every later one is the idle tick, then the display pass.
  // Input given before a step reaches that step's update, paced or not, as
  // input that arrives while a paced tick waits reaches the update after
  // the wait in a real run; each step is one update and one draw.
  // Afterwards picture() holds the last frame. Returns the frames drawn,
  // fewer when the sketch ended itself on the way. With auto-clear off the
  // kit clears the first three frames of a run, and the three after each
  // resize, to the background after drawing, as in a real run: what the
  // sketch draws shows from the fourth on, so step(4) before checking it (a
  // failing checkRect on such a cleared frame says so).
  int step(int frames = 1);
  // Display passes completed in this run.
  long long framesDrawn() const;

  // Input, through the same dispatch GLUT's callbacks use. Pointer input before
  // the first frame is dropped, as in a real run; keys and resizes are not.
  // Coordinates are window pixels from the top-left, passed on as given.
  void movePointer(int x, int y);     // the pointer moves with no button held
  void dragPointer(int x, int y);     // the pointer moves with a button held
  void pressButton(int x, int y, int button = kLeftButton);    // a button goes down at (x, y)
  void releaseButton(int x, int y, int button = kLeftButton);  // a button comes up at (x, y)
  void click(int x, int y, int button = kLeftButton);  // press, then release
  // A key code as the handlers receive it: 0-255 for character keys (27,
  // Escape, ends the sketch), OF_KEY_* special codes (OF_KEY_SPECIAL_BIT set)
  // for the others. std::invalid_argument for anything else.
  void keyDown(int key);   // the key goes down
  void keyUp(int key);     // the key comes up
  void pressKey(int key);  // down, then up (unless the down ended the sketch)
  // Resizes the real window and waits (10 s at most, else std::runtime_error)
  // until GLUT reports the new size to the reshape dispatch. Sides of 1 to
  // 32767; asking for the current size does nothing, as X would.
  void resize(int width, int height);

  // The window's picture after the last step (empty before the first one).
  // With auto-clear on it is the back buffer read before the swap; with
  // auto-clear off, what the X server shows of the window once GL has
  // finished: either way, what the user would see.
  const Picture& picture() const { return picture_; }
  // One pixel of picture().
  Rgba pixel(int x, int y) const { return picture_.at(x, y); }
  // picture().checkRect(...); when it fails on a frame the kit cleared
  // (auto-clear off, one of the first three since the start or a resize),
  // its message says so.
  ColourCheck checkRect(int x, int y, int w, int h, Rgba colour, int tolerance = 0) const {
    return noteClearedFrame(picture_.checkRect(x, y, w, h, colour, tolerance));
  }

  // The window's title as the X server has it now, which is what a window
  // manager shows: the bytes the sketch last gave ofSetCaption, "" before
  // any. Read afresh at each call (a caption set in update shows after the
  // step), also after the run has ended, while the window is there.
  // std::logic_error before start; std::runtime_error once the window is
  // gone.
  std::string title() const;

  // Ends the run as process exit would: the application's exit, exitEvent,
  // deleting the application; the process goes on. Returns the status the
  // process would have ended with: 0, or 1 when a step threw (reported on
  // standard error); after the sketch ended itself, the status it ended with.
  // Later calls return the same status and do nothing else.
  int finish();
  // The run has started and neither finished nor ended itself.
  bool running() const;
  // The sketch ended itself (Escape, the window closed) with endStatus().
  bool ended() const { return ended_; }
  int endStatus() const { return endStatus_; }  // 0 until the sketch ends itself
  // "the sketch ended with status N", or "" while it has not ended itself.
  std::string endReport() const;

 private:
  friend struct HarnessAccess;
  friend class EndingSettler;
  void requireRunning(const char* operation) const;
  void takePicture();
  ColourCheck noteClearedFrame(ColourCheck check) const;
  // After the sketch asked to end: runs the exit sequence, now that no code
  // of the sketch is running, and lets go of the run.
  void completeEnding();

  HarnessOptions options_;
  bool started_ = false;
  bool finished_ = false;
  bool ended_ = false;
  bool endingCompleted_ = false;
  int endStatus_ = 0;
  int finishStatus_ = 0;
  long long framesThisRun_ = 0;
  Picture picture_;
  int clearedFrame_ = 0;  // the picture is of this frame (1-3) the kit cleared with auto-clear off; 0 otherwise
};

}  // namespace easel::testing
