// A sketch whose ending can be watched, for the signal and exit-path tests.
// It writes one line per event on standard error (unbuffered, one write per
// line): "window <X id>", "draw <n>" for each of the first frames, then
// "exit", "exitEvent", "~app" as the exit sequence runs.
//
// Options:
//   --rate N          ofSetTargetRate(N) in setup
//   --slow-draw MS    the third frame's draw takes MS milliseconds
//                     ("slow draw begins" / "slow draw ends")
//   --slow-exit MS    exit takes MS milliseconds ("exit begins" / "exit ends")
//   --exit-draws      exit draws an outlined, smoothed rectangle, a shape the
//                     frames never drew, and says "exit drew"
//   --own-term        installs a SIGTERM handler of its own before ofStartApp:
//                     it writes "own handler" and ends with status 42
//   --key-lines       writes "key <code>" for every key press, "keyup <code>"
//                     for every release
//   --no-repeat       ofSetKeyRepeat(false) in setup
//   --log-at N        writes a log line "frame N" at OF_WARNING in the Nth draw
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "easel.h"
#include "frame/platform.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {

struct Options {
  int rate = 0;
  int slowDrawMillis = 0;
  int slowExitMillis = 0;
  bool exitDraws = false;
  bool ownTerm = false;
  bool keyLines = false;
  bool noRepeat = false;
  int logAt = 0;
};
Options options;

using easel_test::line;

// Sleeps through signals: the application's own slow code does not end early.
void busyFor(int milliseconds) {
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void ownTermHandler(int) {
  line("own handler");
  _exit(42);
}

class EndingProbe : public ofBaseApp {
 public:
  ~EndingProbe() override { line("~app"); }

  void setup() override {
    ofEnableAlphaMix();
    ofSetBackground(30, 30, 30);
    if (options.rate != 0) ofSetTargetRate(options.rate);
    if (options.noRepeat) ofSetKeyRepeat(false);
  }

  void draw() override {
    ++frames;
    // Only filled shapes before the exit, so that an outline in exit is new
    // to the driver.
    ofSetFilled();
    ofSetDrawColor(200, 80, 40);
    ofDrawRect(static_cast<float>(mouseX), static_cast<float>(mouseY), 20.0f, 20.0f);
    if (frames <= 10 || options.rate != 0) line("draw ", frames);
    if (frames == options.logAt) ofWriteLog(OF_WARNING, "frame %d", frames);
    if (frames == 3 && options.slowDrawMillis > 0) {
      line("slow draw begins");
      busyFor(options.slowDrawMillis);
      line("slow draw ends");
    }
  }

  void exit() override {
    line("exit");
    if (options.exitDraws) {
      ofSetOutlined();
      ofSmoothOn();
      ofSetStrokeWidth(3.0f);
      ofSetDrawColor(250, 250, 250, 200);
      ofDrawRect(100.0f, 100.0f, 200.0f, 120.0f);
      line("exit drew");
    }
    if (options.slowExitMillis > 0) {
      line("exit begins");
      busyFor(options.slowExitMillis);
      line("exit ends");
    }
  }

  void onKeyDown(int key) override {
    if (options.keyLines) line("key ", key);
  }
  void onKeyUp(int key) override {
    if (options.keyLines) line("keyup ", key);
  }

 private:
  int frames = 0;
};

struct ExitListener {
  void onExit(ofEventArgs&) { line("exitEvent"); }
};

bool parse(int argc, char** argv) {
  using easel_test::value;
  return easel_test::Options("ending_probe")
      .option("--rate", value("N", options.rate))
      .option("--slow-draw", value("MS", options.slowDrawMillis))
      .option("--slow-exit", value("MS", options.slowExitMillis))
      .flag("--exit-draws", options.exitDraws)
      .flag("--own-term", options.ownTerm)
      .flag("--key-lines", options.keyLines)
      .flag("--no-repeat", options.noRepeat)
      .option("--log-at", value("N", options.logAt))
      .parse(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse(argc, argv)) return 2;
  if (options.ownTerm) {
    struct sigaction own {};
    own.sa_handler = ownTermHandler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGTERM, &own, nullptr);
  }
  // Never removed: it must still listen while the exit sequence notifies.
  static ExitListener listener;
  ofAddListener(ofCoreEvents.exitEvent, &listener, &ExitListener::onExit);

  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  line("window ", easel::platform::currentWindow());
  ofStartApp(new EndingProbe());
  return 0;
}
