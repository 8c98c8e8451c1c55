// The followers sketch doing one unusual thing to its window, for the process
// tests of window and display handling. Like exit_probe it writes one line to
// standard error for each step worth reading back: "window <X id>" once the
// window is open, "drawn" after the first display pass, then "exit",
// "exitEvent", "~app" as the exit sequence runs.
//
// One option per run:
//   --log-frames N     writes a kilobyte log line (standard output) on every
//                      update and ends itself after N frames ("logged N")
//   --sizes            "resize W H" from onResize, "resizeEvent W H" from its
//                      listener, "pass W H" whenever a pass draws at a size
//                      other than the previous pass's
//   --queries          "queries X Y W H" (origin, display size) whenever they
//                      change from one pass to the next, and again as
//                      "exit queries X Y W H" from the application's exit
//   --again WHAT       from setup, after "again": opens a window again through
//                      WHAT = ofOpenWindow, ofOpenOwnWindow or open (the
//                      running window's own), or calls glutInit a second time
//   --caption BYTES UNIT
//                      from setup, sets a caption of BYTES bytes made of UNIT
//                      repeated (cut at BYTES), then after the first frame
//                      reads the window's title (WM_NAME) back from the
//                      server: "title BYTES PREFIX" (PREFIX 1 when they are
//                      the caption's leading bytes) and ends itself
//   --interval-timer MS
//                      before opening the window, sets a real-time interval
//                      timer of MS milliseconds (setitimer) that counts
//                      SIGALRMs; once 5 have come, "ticks 5" and it ends
//                      itself, or after 50 intervals without them, measured
//                      on its own clock, "ticks N" with the count so far
//   --trips N          full screen and back N times, by itself, at 60 frames a
//                      second: "windowed X Y" (the origin) once the window has
//                      held still in windowed mode for half a second, then
//                      "full X Y W H" (origin and drawable size) once it has
//                      held still in full screen, and so on; after the last
//                      "windowed" line it ends itself
//   --flip-key         the key 'f' flips full screen
#include <GL/freeglut.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "easel.h"
#include "frame/platform.h"
#include "sketch/followers.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {

struct Options {
  int logFrames = 0;  // 0: nothing logged
  bool sizes = false;
  bool queries = false;
  std::string again;     // empty: no second opening
  long captionBytes = -1;  // -1: the caption is left alone
  std::string captionUnit;
  int intervalMillis = 0;  // 0: no interval timer
  int trips = 0;           // 0: the screen mode is left alone
  bool flipKey = false;
};
Options options;

volatile std::sig_atomic_t ticks = 0;  // SIGALRMs of --interval-timer
void countTick(int) { ticks = ticks + 1; }
std::chrono::steady_clock::time_point timerSet;

ofAppGlutWindow* runningWindow = nullptr;
std::string caption;  // what --caption set

using easel_test::line;

// The bytes of one text property of the window, read on a connection of our own.
long propertyBytes(Display* display, unsigned long window, Atom property, bool* isPrefix) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units: ask for everything at once.
  if (XGetWindowProperty(display, window, property, 0, 0x7fffffff, False, AnyPropertyType, &type, &format, &items,
                         &after, &data) != Success) {
    return -1;
  }
  const long bytes = static_cast<long>(items);
  *isPrefix = data != nullptr && caption.compare(0, items, reinterpret_cast<const char*>(data), items) == 0;
  if (data != nullptr) XFree(data);
  return bytes;
}

void reportTitle() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    line("title unreadable");
    return;
  }
  const unsigned long window = easel::platform::watchedWindow();
  bool prefix = false;
  const long bytes = propertyBytes(display, window, XA_WM_NAME, &prefix);
  XCloseDisplay(display);
  line("title ", bytes, " ", prefix ? 1 : 0);
}

class WindowProbe : public testApp {
 public:
  ~WindowProbe() override { line("~app"); }

  void setup() override {
    testApp::setup();
    if (options.captionBytes >= 0) {
      while (static_cast<long>(caption.size()) < options.captionBytes) caption += options.captionUnit;
      caption.resize(static_cast<std::size_t>(options.captionBytes));
      ofSetCaption(caption.c_str());
    }
    if (!options.again.empty()) openAgain();
    if (options.trips > 0) ofSetTargetRate(60);
  }

  void onKeyDown(int key) override {
    testApp::onKeyDown(key);
    if (options.flipKey && key == 'f') ofFlipFullScreen();
  }

  void update() override {
    testApp::update();
    if (options.intervalMillis > 0) {
      const auto waited = std::chrono::steady_clock::now() - timerSet;
      if (ticks >= 5 || waited > std::chrono::milliseconds(50 * options.intervalMillis)) {
        line("ticks ", static_cast<int>(ticks));
        ofAppGlutWindow::terminateApp();
      }
    }
    if (options.trips > 0) tripStep();
    if (options.logFrames > 0) {
      // About a kilobyte a line, so the buffer is flushed every few frames.
      static const std::string padding(1000, '.');
      ofWriteLog(OF_WARNING, "update after %d frames %s", ofGetFramesDrawn(), padding.c_str());
      if (ofGetFramesDrawn() >= options.logFrames) {
        line("logged ", options.logFrames);
        ofAppGlutWindow::terminateApp();
      }
    }
  }

  void draw() override {
    testApp::draw();
    if (!drawn) {
      drawn = true;
      line("drawn");
    }
    if (options.sizes && (ofWindowWidth() != passWidth || ofWindowHeight() != passHeight)) {
      passWidth = ofWindowWidth();
      passHeight = ofWindowHeight();
      line("pass ", passWidth, " ", passHeight);
    }
    if (options.queries) {
      const int now[4] = {ofWindowLeft(), ofWindowTop(), ofDisplayWidth(), ofDisplayHeight()};
      if (std::memcmp(now, seen, sizeof now) != 0) {
        std::memcpy(seen, now, sizeof now);
        line("queries ", now[0], " ", now[1], " ", now[2], " ", now[3]);
      }
    }
    if (options.captionBytes >= 0) {
      reportTitle();
      ofAppGlutWindow::terminateApp();
    }
  }

  void exit() override {
    testApp::exit();
    line("exit");
    if (options.queries) {
      line("exit queries ", ofWindowLeft(), " ", ofWindowTop(), " ", ofDisplayWidth(), " ", ofDisplayHeight());
    }
  }

  void onResize(int w, int h) override {
    if (options.sizes) line("resize ", w, " ", h);
  }

 private:
  void openAgain() {
    line("again");
    if (options.again == "ofOpenWindow") {
      static ofAppGlutWindow second;
      ofOpenWindow(&second, 300, 200, OF_SCREEN_WINDOW);
    } else if (options.again == "ofOpenOwnWindow") {
      ofOpenOwnWindow(300, 200, OF_SCREEN_WINDOW);
    } else if (options.again == "open") {
      runningWindow->open(300, 200, OF_SCREEN_WINDOW);
    } else if (options.again == "glutInit") {
      int argc = 1;
      char name[] = "window_probe";
      char* argv[] = {name, nullptr};
      glutInit(&argc, argv);
    }
    line("again returned");
  }

  // One step of --trips: a reading of the window is reported once the same
  // one has lasted half a second in the mode asked for (window managers
  // move and resize a window in more than one step).
  void tripStep() {
    const bool full = ofGetScreenMode() == OF_SCREEN_FULL;
    const int now[4] = {ofWindowLeft(), ofWindowTop(), ofWindowWidth(), ofWindowHeight()};
    const bool reached = full ? glutGet(GLUT_FULL_SCREEN) == 1 && now[2] == ofDisplayWidth() &&
                                    now[3] == ofDisplayHeight()
                              : glutGet(GLUT_FULL_SCREEN) == 0 && now[2] == 500 && now[3] == 500;
    const auto clock = std::chrono::steady_clock::now();
    if (!reached || std::memcmp(now, held, sizeof now) != 0) {
      std::memcpy(held, now, sizeof now);
      heldSince = clock;
      return;
    }
    if (clock - heldSince < std::chrono::milliseconds(500)) return;
    if (full) {
      line("full ", now[0], " ", now[1], " ", now[2], " ", now[3]);
      ofChooseFullScreen(false);
    } else {
      line("windowed ", now[0], " ", now[1]);
      if (tripsDone++ == options.trips) {
        ofAppGlutWindow::terminateApp();
        return;
      }
      ofChooseFullScreen(true);
    }
    held[0] = -1;  // the next reading starts over
    heldSince = clock;
  }

  bool drawn = false;
  int tripsDone = 0;
  int held[4] = {-1, -1, -1, -1};
  std::chrono::steady_clock::time_point heldSince;
  int passWidth = -1, passHeight = -1;
  int seen[4] = {-1, -1, -1, -1};
};

struct Listener {
  void onExit(ofEventArgs&) { line("exitEvent"); }
  void onResize(ofResizeEventArgs& a) {
    if (options.sizes) line("resizeEvent ", a.width, " ", a.height);
  }
};

bool parse(int argc, char** argv) {
  using easel_test::value;
  return easel_test::Options("window_probe")
      .option("--log-frames", value("N", options.logFrames))
      .flag("--sizes", options.sizes)
      .flag("--queries", options.queries)
      .option("--again", value("WHAT", options.again))
      .option("--caption", value("BYTES", options.captionBytes), value("UNIT", options.captionUnit))
      .option("--interval-timer", value("MS", options.intervalMillis))
      .option("--trips", value("N", options.trips))
      .flag("--flip-key", options.flipKey)
      .parse(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse(argc, argv)) return 2;
  // Never removed: it must still listen while the exit sequence notifies.
  static Listener listener;
  ofAddListener(ofCoreEvents.exitEvent, &listener, &Listener::onExit);
  ofAddListener(ofCoreEvents.resizeEvent, &listener, &Listener::onResize);

  if (options.intervalMillis > 0) {
    struct sigaction onTick {};
    onTick.sa_handler = countTick;
    onTick.sa_flags = SA_RESTART;
    sigemptyset(&onTick.sa_mask);
    sigaction(SIGALRM, &onTick, nullptr);
    struct itimerval timer {};
    timer.it_interval.tv_sec = options.intervalMillis / 1000;
    timer.it_interval.tv_usec = (options.intervalMillis % 1000) * 1000;
    timer.it_value = timer.it_interval;
    timerSet = std::chrono::steady_clock::now();
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  static ofAppGlutWindow window;
  runningWindow = &window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  line("window ", easel::platform::currentWindow());
  ofStartApp(new WindowProbe());
  return 0;
}
