// A sketch whose loop the process tests watch: how many updates and frames it
// has made, and, with --pointer, where each move arrived and where each frame
// drew its square. Lines on standard error:
//   "window <X id>"          once the window is open
//   "counts U F"             on SIGUSR1: updates and display passes so far,
//                            written from the signal handler
//   with --pointer:
//   "move X Y frame F owed O" for each pointer move, as the dispatch stores it:
//                            F display passes drawn so far, O 1 when an update
//                            has run since the last pass (its frame is still
//                            to come, so the move can only show in the one
//                            after), else 0
//   "draw F X Y"             each pass (F its number, from 1) that draws the
//                            square somewhere else than the pass before, with
//                            its position, read from the pointer by update
//   with --log-updates:
//   "update U at MS"         each update (U its number, from 1), with
//                            ofMillisSinceStart as it begins
//
// Options: --rate N (ofSetTargetRate(N) in setup; 0, the default, unpaced),
//          --pointer, --log-updates,
//          --interval-timer MS (from setup on, the program's own SIGALRM
//          every MS milliseconds, with a handler that only counts)
#include <sys/time.h>

#include <csignal>

#include "easel.h"
#include "frame/platform.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {

using easel_test::line;

int rate = 0;
bool pointer = false;
bool logUpdates = false;
int timerMillis = 0;

volatile std::sig_atomic_t updates = 0;
volatile std::sig_atomic_t frames = 0;
volatile std::sig_atomic_t alarms = 0;

void countAlarm(int) { alarms = alarms + 1; }

// A program's own interval timer, as a sound or network library might keep.
void startIntervalTimer() {
  struct sigaction onAlarm {};
  onAlarm.sa_handler = countAlarm;
  onAlarm.sa_flags = SA_RESTART;
  sigemptyset(&onAlarm.sa_mask);
  sigaction(SIGALRM, &onAlarm, nullptr);
  struct itimerval every {};
  every.it_interval.tv_sec = timerMillis / 1000;
  every.it_interval.tv_usec = (timerMillis % 1000) * 1000;
  every.it_value = every.it_interval;
  setitimer(ITIMER_REAL, &every, nullptr);
}

void reportCounts(int) { line("counts ", static_cast<long>(updates), " ", static_cast<long>(frames)); }

class LoopProbe : public ofBaseApp {
 public:
  void setup() override {
    ofSetBackground(30, 30, 30);
    if (rate != 0) ofSetTargetRate(static_cast<float>(rate));
    if (timerMillis > 0) startIntervalTimer();
  }
  void update() override {
    updates = updates + 1;
    if (logUpdates) line("update ", static_cast<long>(updates), " at ", ofMillisSinceStart());
    squareX = mouseX;
    squareY = mouseY;
    owed = 1;
  }
  void draw() override {
    ofSetDrawColor(250, 250, 250);
    ofDrawRect(static_cast<float>(squareX), static_cast<float>(squareY), 20.0f, 20.0f);
    frames = frames + 1;
    owed = 0;
    // Only where the square moved: unpaced, a line per pass would slow the
    // loop it watches.
    if (pointer && (squareX != drawnX || squareY != drawnY)) {
      line("draw ", static_cast<long>(frames), " ", squareX, " ", squareY);
      drawnX = squareX;
      drawnY = squareY;
    }
  }
  void onMouseMove(int x, int y) override {
    if (pointer) line("move ", x, " ", y, " frame ", ofGetFramesDrawn(), " owed ", owed);
  }

 private:
  int squareX = 0;
  int squareY = 0;
  int drawnX = -1;  // where the last "draw" line put the square
  int drawnY = -1;
  int owed = 1;  // the first update's frame is the first pass
};

}  // namespace

int main(int argc, char** argv) {
  if (!easel_test::Options("loop_probe")
           .option("--rate", easel_test::value("N", rate))
           .flag("--pointer", pointer)
           .flag("--log-updates", logUpdates)
           .option("--interval-timer", easel_test::value("MS", timerMillis))
           .parse(argc, argv)) {
    return 2;
  }
  struct sigaction onUser {};
  onUser.sa_handler = reportCounts;
  sigemptyset(&onUser.sa_mask);
  sigaction(SIGUSR1, &onUser, nullptr);

  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  line("window ", easel::platform::currentWindow());
  ofStartApp(new LoopProbe());
  return 0;
}
