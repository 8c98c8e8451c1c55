// The harness. It drives the kit through these internal headers only, so that
// it is easy to follow when they change:
//  - frame/glut_window_driver.h: the frame driver (takeOverCallbacks,
//    stepFrame, pumpEvents, reopenWindow, resizeAndWait, windowUsable,
//    detachApp, drawsToFront, longestSide), and from the window module
//    behind it beginRun, the input dispatch (dispatchKey, dispatchMotion,
//    dispatchButton), reshapeCallback and the run record's
//    passesSinceReshape;
//  - frame/app_runner_internal.h: installApp;
//  - frame/ending.h: keepProcess, completeRun (the ending of a run),
//    atQuickExit;
//  - frame/platform.h: testing::useFakeClock, advanceFakeMillis, useRealClock;
//    currentWindow (and requireDisplay, through the window's open);
//  - graphics/drawing_state_internal.h: resetDrawingState.
#include "harness/sketch_harness.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "easel.h"
#include "frame/app_runner_internal.h"
#include "frame/ending.h"
#include "frame/glut_window_driver.h"
#include "frame/platform.h"
#include "graphics/drawing_state_internal.h"
#include "harness/window_picture.h"

namespace easel::testing {

SketchEnded::SketchEnded(int status)
    : std::runtime_error("the sketch ended with status " + std::to_string(status)), status_(status) {}

// ---- The process's one window ------------------------------------------------------

namespace {

constexpr double kWaitSeconds = 10.0;  // deadline for anything the X server has to do

SketchHarness* current = nullptr;  // the run under way, if any
bool windowOpen = false;           // the process's window has been opened
bool exitHandlerRegistered = false;  // ofOnExit, as ofStartApp registers it, and the quick_exit handler

// The window object of every run; GLUT cannot be initialised twice.
ofAppGlutWindow& processWindow() {
  static ofAppGlutWindow window;
  return window;
}

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error("easel::testing: " + why); }

// Sides the window can take: what open creates before the window exists,
// then what the window module lets it have along each axis.
void requireSize(int width, int height, const char* where) {
  const int mostWide = windowOpen ? easel::glut::longestSide(0) : easel::glut::kLargestCreatedSide;
  const int mostHigh = windowOpen ? easel::glut::longestSide(1) : easel::glut::kLargestCreatedSide;
  if (width >= 1 && height >= 1 && width <= mostWide && height <= mostHigh) return;
  const std::string most = mostWide == mostHigh ? "each side must be 1 to " + std::to_string(mostWide)
                                                : "the width must be 1 to " + std::to_string(mostWide) +
                                                      " and the height 1 to " + std::to_string(mostHigh);
  throw std::invalid_argument(std::string("easel::testing: ") + where + " " + std::to_string(width) + "x" +
                              std::to_string(height) + ": " + most);
}

void requireReached(const easel::glut::SizeWait& waited, int width, int height) {
  if (waited.reached) return;
  fail("the window did not take the size " + std::to_string(width) + "x" + std::to_string(height) +
       " within 10 s (it is " + std::to_string(waited.shownWidth) + "x" + std::to_string(waited.shownHeight) + ")");
}

// The first run opens the window; later ones give the shared window back the
// state a fresh process would have at that point.
void prepareWindow(int width, int height) {
  if (!windowOpen) {
    ofOpenWindow(&processWindow(), width, height, OF_SCREEN_WINDOW);
    windowOpen = true;
    // GLUT processes events while the harness waits for the window to show.
    easel::glut::takeOverCallbacks();
    const unsigned long native = easel::platform::currentWindow();
    const std::string kept = xpicture::keepContents(native);
    if (!kept.empty()) fail(kept);
    // Said once, as the first run starts, rather than left to a failed
    // picture to explain.
    const std::string unreadable = xpicture::hiddenPartsUnreadable();
    if (!unreadable.empty()) std::fprintf(stderr, "easel::testing: %s\n", unreadable.c_str());
    if (!xpicture::waitUntilViewable(native, kWaitSeconds, easel::glut::pumpEvents)) {
      fail("the window was not shown within 10 s");
    }
    return;
  }
  if (!easel::glut::windowUsable()) {
    fail("the process's window is gone (closed or destroyed in an earlier run) and GLUT cannot open another; "
         "run each test in a process of its own");
  }
  requireReached(easel::glut::reopenWindow(width, height, kWaitSeconds), width, height);
  // What a fresh process starts with. Not reset: circle segments, saved
  // styles, GL state changed directly, core-event listeners.
  easel::resetDrawingState();
  ofSetLogThreshold(OF_WARNING);
}

// Reads the back buffer after everything of a pass has drawn and before its
// swap: registered as the last drawEvent listener for the last frame of a
// step. With auto-clear off the pass draws to the front buffer, which this
// Mesa path does not read back; that picture is taken from the X server.
struct BackBufferCapture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> rows;  // as GL gives them, from the bottom
  bool taken = false;

  void onDraw(ofEventArgs&) {
    if (easel::glut::drawsToFront()) return;
    width = ofWindowWidth();
    height = ofWindowHeight();
    if (width < 1 || height < 1) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u;
    rows.resize(rowBytes * static_cast<std::size_t>(height));
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glPopClientAttrib();
    rgba.resize(rows.size());
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* from = rows.data() + rowBytes * static_cast<std::size_t>(height - 1 - y);
      std::uint8_t* to = rgba.data() + rowBytes * static_cast<std::size_t>(y);
      for (std::size_t i = 0; i < rowBytes; i += 4) {
        to[i] = from[i];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i + 2];
        to[i + 3] = 255;
      }
    }
    taken = true;
  }
};

BackBufferCapture capture;

// Registers the capture as the last drawEvent listener (registering again
// moves a listener to the end) for one pass; removed again on any way out.
class CaptureArmed {
 public:
  CaptureArmed() {
    capture.taken = false;
    ofAddListener(ofCoreEvents.drawEvent, &capture, &BackBufferCapture::onDraw);
  }
  ~CaptureArmed() { ofRemoveListener(ofCoreEvents.drawEvent, &capture, &BackBufferCapture::onDraw); }
  CaptureArmed(const CaptureArmed&) = delete;
  CaptureArmed& operator=(const CaptureArmed&) = delete;
};

}  // namespace

// What the finish hook needs of a harness.
struct HarnessAccess {
  static void ended(SketchHarness& harness, int status) {
    harness.ended_ = true;
    harness.endStatus_ = status;
  }
};

namespace {
// A cause (Escape, the window closed or destroyed, an exception from the
// sketch) ended the run: the status goes to the run instead of ending the
// process. The callbacks stop calling the application at once; the steps of
// the ending run when control is back in the harness (EndingSettler), since
// the end may have been asked for from inside the application's own code.
void onRunEnded(int status) {
  easel::glut::detachApp();
  if (current == nullptr) return;
  HarnessAccess::ended(*current, status);
}

// The process is ending while a run is under way: the sketch called exit or
// quick_exit itself. A test process must not end with the status a passed
// test gives: the ending runs what has not run and makes the status 1.
void onProcessExiting() {
  std::fprintf(stderr,
               "easel::testing: the process is ending while a sketch is running (did the sketch call exit?); "
               "ending with status 1\n");
}

const easel::ending::Keeper keeper{onRunEnded, onProcessExiting};
}  // namespace

// Completes an ending asked for during a harness operation, as the operation
// returns (or unwinds).
class EndingSettler {
 public:
  explicit EndingSettler(SketchHarness& harness) : harness_(harness) {}
  ~EndingSettler() { harness_.completeEnding(); }
  EndingSettler(const EndingSettler&) = delete;
  EndingSettler& operator=(const EndingSettler&) = delete;

 private:
  SketchHarness& harness_;
};

void SketchHarness::completeEnding() {
  if (!ended_ || endingCompleted_) return;
  endingCompleted_ = true;
  endStatus_ = easel::ending::completeRun();
  easel::glut::detachApp();
  if (current == this) current = nullptr;
  easel::platform::testing::useRealClock();
}

// ---- The harness ----------------------------------------------------------------

SketchHarness::SketchHarness(HarnessOptions options) : options_(options) {}

SketchHarness::~SketchHarness() { finish(); }

void SketchHarness::start(ofBaseApp* app) {
  EndingSettler settle(*this);
  std::unique_ptr<ofBaseApp> owned(app);
  if (started_) {
    throw std::logic_error("easel::testing: this harness has already run a sketch; each run needs a SketchHarness of its own");
  }
  if (current != nullptr) {
    throw std::logic_error("easel::testing: another sketch is running in this process's window; finish it first");
  }
  requireSize(options_.width, options_.height, "window size");
  if (options_.frameMillis < 0) {
    throw std::invalid_argument("easel::testing: frameMillis " + std::to_string(options_.frameMillis) +
                                " is below 0");
  }
  prepareWindow(options_.width, options_.height);

  started_ = true;
  current = this;
  easel::ending::keepProcess(&keeper);

  // ofStartApp's steps, with the harness's seed and clock, and no loop.
  easel::installApp(owned.release());
  if (!exitHandlerRegistered) {
    // A sketch that calls exit itself gets its ending, as in a real run;
    // quick_exit, which runs no atexit handler, is taken as exit is, or its
    // status would pass the test.
    std::atexit(ofOnExit);
    std::at_quick_exit([] { easel::ending::atQuickExit(); });
    exitHandlerRegistered = true;
  }
  processWindow().installCallbacks();
  easel::glut::takeOverCallbacks();
  ofSeedRandomWith(options_.randomSeed);
  easel::platform::testing::useFakeClock(0);
  ofRestartClock();
  easel::glut::beginRun(app);
  // GLUT's first loop iteration reports the window's size before the first
  // display pass.
  if (running()) easel::glut::reshapeCallback(ofWindowWidth(), ofWindowHeight());
}

int SketchHarness::step(int frames) {
  EndingSettler settle(*this);
  requireRunning("step");
  if (frames < 0) throw std::invalid_argument("easel::testing: step(" + std::to_string(frames) + ")");
  int drawn = 0;
  bool lastDrawn = false;
  for (int i = 0; i < frames && running(); ++i) {
    easel::platform::testing::advanceFakeMillis(static_cast<std::uint64_t>(options_.frameMillis));
    const bool last = i + 1 == frames;
    std::unique_ptr<CaptureArmed> armed;
    // The X events between the tick and the pass carry GLUT's own work
    // (moves, resizes, full screen, the cursor) that the sketch asked for.
    // A frame the sketch ended in (an exception from draw) was not drawn.
    const bool completed = easel::glut::stepFrame(
        framesThisRun_ == 0, [this] { return running(); },
        [&armed, last] {
          if (last) armed.reset(new CaptureArmed());
        });
    if (!completed) break;
    lastDrawn = last;
    ++framesThisRun_;
    ++drawn;
  }
  if (lastDrawn) takePicture();
  return drawn;
}

void SketchHarness::takePicture() {
  // With auto-clear off the display pass clears what it drew in the first
  // three passes after the run's first reshape or a resize: the count after
  // the pass is then 1 to 3.
  const std::uint64_t sinceReshape = easel::glutWindowState().run.passesSinceReshape;
  clearedFrame_ = easel::glut::drawsToFront() && sinceReshape <= 3 ? static_cast<int>(sinceReshape) : 0;
  if (!easel::glut::drawsToFront() && capture.taken) {
    picture_ = Picture(capture.width, capture.height, capture.rgba);
    return;
  }
  int width = ofWindowWidth();
  int height = ofWindowHeight();
  std::vector<std::uint8_t> rgba;
  const std::string why = xpicture::read(easel::platform::currentWindow(), 0, 0, width, height, rgba);
  if (!why.empty()) fail(why);
  picture_ = Picture(width, height, std::move(rgba));
}

long long SketchHarness::framesDrawn() const { return framesThisRun_; }

std::string SketchHarness::title() const {
  if (!started_) throw std::logic_error("easel::testing: title before start");
  bool told = false;
  std::string text;
  if (easel::glut::windowUsable()) text = xpicture::title(easel::platform::currentWindow(), told);
  if (!told) fail("the window's title cannot be read: the window is gone (closed or destroyed)");
  return text;
}

ColourCheck SketchHarness::noteClearedFrame(ColourCheck check) const {
  if (check || clearedFrame_ == 0) return check;
  return ColourCheck(false, check.message() + "; auto-clear is off, and the kit clears the first three frames after "
                                              "the start and after each resize: this picture is frame " +
                                std::to_string(clearedFrame_) + " of them, so step to the fourth to see what was drawn");
}

void SketchHarness::movePointer(int x, int y) {
  EndingSettler settle(*this);
  requireRunning("movePointer");
  easel::glut::dispatchMotion(x, y, false);
}

void SketchHarness::dragPointer(int x, int y) {
  EndingSettler settle(*this);
  requireRunning("dragPointer");
  easel::glut::dispatchMotion(x, y, true);
}

void SketchHarness::pressButton(int x, int y, int button) {
  EndingSettler settle(*this);
  requireRunning("pressButton");
  easel::glut::dispatchButton(button, easel::glut::kButtonDown, x, y);
}

void SketchHarness::releaseButton(int x, int y, int button) {
  EndingSettler settle(*this);
  requireRunning("releaseButton");
  easel::glut::dispatchButton(button, easel::glut::kButtonUp, x, y);
}

void SketchHarness::click(int x, int y, int button) {
  pressButton(x, y, button);
  if (running()) releaseButton(x, y, button);
}

namespace {
// The harness's keys are the handlers' codes; anything else is a mistake in
// the test, not input a real run could see.
void requireKey(int key) {
  if ((key >= 0 && key <= 255) || (key > OF_KEY_SPECIAL_BIT && key < 2 * OF_KEY_SPECIAL_BIT)) return;
  throw std::invalid_argument("easel::testing: key " + std::to_string(key) +
                              " is neither a character (0-255) nor a special key (OF_KEY_*, 257-511)");
}
}  // namespace

void SketchHarness::keyDown(int key) {
  EndingSettler settle(*this);
  requireRunning("keyDown");
  requireKey(key);
  easel::glut::dispatchKey(key, true);
}

void SketchHarness::keyUp(int key) {
  EndingSettler settle(*this);
  requireRunning("keyUp");
  requireKey(key);
  easel::glut::dispatchKey(key, false);
}

void SketchHarness::pressKey(int key) {
  keyDown(key);
  if (running()) keyUp(key);
}

void SketchHarness::resize(int width, int height) {
  EndingSettler settle(*this);
  requireRunning("resize");
  requireSize(width, height, "resize to");
  // A real resize, as a window manager would make it; the wait stops once
  // the sketch has ended meanwhile.
  requireReached(easel::glut::resizeAndWait(width, height, kWaitSeconds,
                                            [] { return current == nullptr || !current->running(); }),
                 width, height);
}

int SketchHarness::finish() {
  if (!started_) return 0;
  if (finished_) return finishStatus_;
  finished_ = true;
  // A sketch that ended itself has been through the sequence already (or
  // goes through it now), and has let go of the run.
  if (ended_) {
    completeEnding();
    return finishStatus_ = endStatus_;
  }
  finishStatus_ = easel::ending::completeRun();
  easel::glut::detachApp();
  easel::platform::testing::useRealClock();
  current = nullptr;
  return finishStatus_;
}

bool SketchHarness::running() const { return started_ && !finished_ && !ended_; }

std::string SketchHarness::endReport() const {
  return ended_ ? "the sketch ended with status " + std::to_string(endStatus_) : std::string();
}

void SketchHarness::requireRunning(const char* operation) const {
  if (!started_) throw std::logic_error(std::string("easel::testing: ") + operation + " before start");
  if (ended_) throw SketchEnded(endStatus_);
  if (finished_) throw std::logic_error(std::string("easel::testing: ") + operation + " after finish");
}

}  // namespace easel::testing
