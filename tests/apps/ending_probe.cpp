// A sketch whose ending can be watched, for the tests of every way a sketch
// ends. It writes one line per event on standard error (unbuffered, one write
// per line): "window <X id>", "draw <n>" for each of the first frames, then
// "exit", "exitEvent", "~app" as the ending runs, "setup's atexit" and
// "own atexit" from the program's own exit handlers (registered in setup and
// in main before ofStartApp; " in a child" in a forked child). A step that
// runs on a thread other than main's says "STEP on another thread", and then
// "STEP beside update or draw" if main is inside update or draw.
//
// Options:
//   --rate N             ofSetTargetRate(N) in setup
//   --journal PATH       a std::ofstream of static storage written one line a
//                        frame ("frame N ....."); its owner's destructor adds
//                        "closed after N lines" during static destruction
//   STEP below is update or draw (those of the third frame), exit, exitEvent
//   (the probe's listener) or destructor:
//   --stall-in STEP MS   STEP stays MS ms, napping 10 ms at a time through
//                        signals; between naps it draws, sets a long caption
//                        (X requests) and asks the window's position (a round
//                        trip): "STEP stalls" / "STEP goes on"
//   --go-on-after PATH   with --stall-in: the stall's MS count from when
//                        PATH exists, which a test makes once the cause it
//                        sends during the stall is on its way: the cause
//                        lands inside the step however slowly the test runs
//   --pause-in STEP MS   ofPauseMillis(MS) in STEP: "STEP pauses" /
//                        "STEP paused <ms measured>"
//   --throw-in STEP      STEP throws
//   --exit-in STEP N     STEP calls exit(N)
//   --glut-error-in STEP STEP makes a fatal freeglut error (glutInit again)
//   --terminate-in STEP  STEP calls ofAppGlutWindow::terminateApp()
//   --self-signal SIG    in the second frame's update a thread of the probe's
//                        sends SIG to the process 50 ms later ("signal sent");
//                        exit then says "exit <ms> ms after the signal"
//   --signal-thread      with --self-signal: the thread sends SIG to itself,
//                        a thread other than the loop's, as Mesa's are
//   --fork exit|stay     in the third frame's update a child is forked:
//                        "exit" returns through exit(0) at once; "stay" waits
//                        until the probe sends it SIGTERM ten frames later and
//                        says "child ended by signal N after <ms> ms" (or
//                        "child still running after 10000 ms"), then
//                        "updates in the next second N"
//   --exit-draws         exit draws an outlined, smoothed rectangle, a shape the
//                        frames never drew, and says "exit drew" ("exit drew
//                        without a context" where no GL context is current)
//   --own-term           installs a SIGTERM handler of its own before ofStartApp:
//                        it writes "own handler" and ends with status 42
//   --key-lines          writes "key <code>" for every key press, "keyup <code>"
//                        for every release
//   --no-repeat          ofSetKeyRepeat(false) in setup
//   --log-at N           writes a log line "frame N" at OF_WARNING in the Nth draw
//   --log-each-draw N    every draw writes N log lines at OF_WARNING, "frame F
//                        line I" and 60 dots
//   --log-in STEP N      STEP writes N log lines at OF_WARNING, "STEP line I"
//                        and 60 dots: "STEP logs" / "STEP logged"
//   --exit-from-thread N in the third frame's update a thread of the probe's
//                        calls exit(N) 0 to 30 ms later, at a random moment
//   --fork-from-thread N in the third frame's update a thread of the probe's
//                        forks N children one after another, each at a random
//                        moment 0 to 20 ms after the last one ended, while the
//                        loop draws; each child returns through exit(0) at
//                        once. It waits up to 2 s for each and then says
//                        "children from a thread: E ended, H hung" (hung ones
//                        are killed)
#include <GL/freeglut.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>

#include "easel.h"
#include "frame/platform.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {

// What one step does when the options name it.
struct StepOptions {
  int stallMillis = 0;
  int pauseMillis = 0;
  bool throws = false;
  int exitStatus = -1;  // -1: no exit call
  bool glutError = false;
  bool terminates = false;
};

struct Options {
  int rate = 0;
  std::string journal;
  std::string stallStep, pauseStep, throwStep, exitStep, glutErrorStep, terminateStep;
  int stallMillis = 0;
  std::string goOnAfter;
  int pauseMillis = 0;
  int exitStatus = 0;
  int selfSignal = 0;
  bool signalThread = false;
  std::string fork;
  bool exitDraws = false;
  bool ownTerm = false;
  bool keyLines = false;
  bool noRepeat = false;
  int logAt = 0;
  int forkFromThread = 0;
  int logEachDraw = 0;
  std::string logStep;
  int logLines = 0;
  int exitFromThread = -1;

  StepOptions at(const std::string& step) const {
    StepOptions s;
    if (stallStep == step) s.stallMillis = stallMillis;
    if (pauseStep == step) s.pauseMillis = pauseMillis;
    s.throws = throwStep == step;
    if (exitStep == step) s.exitStatus = exitStatus;
    s.glutError = glutErrorStep == step;
    s.terminates = terminateStep == step;
    return s;
  }
};
Options options;

using easel_test::line;

pid_t probeProcess = 0;  // the process main ran in; a forked child differs
pthread_t mainThread;    // the thread main ran on, which runs the loop
std::atomic<int> inUpdateOrDraw{0};

// What a step says of where it runs (inside update, as the program's own
// exit from update runs it, is not beside it).
void sayWhere(const char* step) {
  if (pthread_equal(pthread_self(), mainThread) != 0) return;
  line(step, " on another thread");
  if (inUpdateOrDraw.load() != 0) line(step, " beside update or draw");
}

// Counts update and draw as running for as long as it lives.
struct Running {
  Running() { ++inUpdateOrDraw; }
  ~Running() { --inUpdateOrDraw; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

const std::string kLogDots(60, '.');

long long nowMillis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Sleeps through signals: the application's own slow code does not end early.
void nap(int milliseconds) {
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The test has made the file that lets a stall count down.
bool mayGoOn() { return access(options.goOnAfter.c_str(), F_OK) == 0; }

void drawSquare() {
  ofSetFilled();
  ofSetDrawColor(200, 80, 40);
  ofDrawRect(40.0f, 40.0f, 20.0f, 20.0f);
}

// The probe's own line to a file, every frame; cut short when static
// destruction never comes.
struct Journal {
  std::ofstream out;
  long lines = 0;
  ~Journal() {
    if (out.is_open()) out << "closed after " << lines << " lines\n";
  }
};
Journal journal;

// One step doing what the options ask of it, in the order a test can rely on.
void act(const char* step) {
  const StepOptions s = options.at(step);
  if (options.logStep == step) {
    line(step, " logs");
    for (int i = 1; i <= options.logLines; ++i) ofWriteLog(OF_WARNING, "%s line %d %s", step, i, kLogDots.c_str());
    line(step, " logged");
  }
  if (s.stallMillis > 0) {
    line(step, " stalls");
    long long until = nowMillis() + s.stallMillis;
    bool released = options.goOnAfter.empty();
    // Far more requests than libX11's output buffer holds, once the display is gone.
    const std::string caption(400, 'c');
    while (!released || nowMillis() < until) {
      if (!released && mayGoOn()) {
        released = true;
        until = nowMillis() + s.stallMillis;
      }
      nap(10);
      // Drawing in update is lost to the next frame, which the kit says
      // once, at a moment a thread's exit may come before: a stall there
      // sends only requests that draw nothing.
      if (std::strcmp(step, "update") != 0) drawSquare();
      ofSetCaption(caption);
      (void)ofWindowLeft();  // a round trip to the server: a lost display is found here
    }
    line(step, " goes on");
  }
  if (s.pauseMillis > 0) {
    line(step, " pauses");
    const long long began = nowMillis();
    ofPauseMillis(s.pauseMillis);
    line(step, " paused ", nowMillis() - began);
  }
  if (s.terminates) {
    ofAppGlutWindow::terminateApp();
    line(step, " went on after terminateApp");
  }
  if (s.exitStatus >= 0) std::exit(s.exitStatus);
  if (s.glutError) {
    int argc = 1;
    char name[] = "ending_probe";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);  // a second glutInit is one of freeglut's fatal errors
  }
  if (s.throws) throw std::runtime_error(std::string("boom in ") + step);
}

// ---- Signals sent from inside the probe, timed on its own clock -----------------

volatile long long signalSentAt = 0;  // ms, nowMillis() when the thread sent it

void* sendSignal(void*) {
  nap(50);
  signalSentAt = nowMillis();
  line("signal sent");
  if (options.signalThread) {
    pthread_kill(pthread_self(), options.selfSignal);
  } else {
    kill(getpid(), options.selfSignal);
  }
  return nullptr;
}

// ---- A forked child ------------------------------------------------------------

struct Child {
  pid_t pid = 0;
  int forkedAtFrame = 0;
  long long signalledAt = 0;  // ms; 0 before the probe sent SIGTERM
  long long endedAt = 0;
  int updatesSinceEnd = 0;
  bool reported = false;
};
Child child;

void forkChild(int frame) {
  journal.out.flush();
  const pid_t pid = fork();
  if (pid < 0) {
    line("fork failed");
    return;
  }
  if (pid == 0) {
    // The journal is the parent's to close; the child lets go of its copy.
    journal.out.close();
    if (options.fork == "exit") std::exit(0);
    for (;;) pause();
  }
  child.pid = pid;
  child.forkedAtFrame = frame;
  line("child forked");
}

void watchChild(int frame) {
  if (child.pid == 0 || child.reported) return;
  if (child.endedAt != 0) {
    ++child.updatesSinceEnd;
    if (nowMillis() - child.endedAt >= 1000) {
      line("updates in the next second ", child.updatesSinceEnd);
      child.reported = true;
    }
    return;
  }
  if (options.fork == "stay" && child.signalledAt == 0 && frame >= child.forkedAtFrame + 10) {
    child.signalledAt = nowMillis();
    kill(child.pid, SIGTERM);
  }
  int status = 0;
  if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
    child.endedAt = nowMillis();
    if (WIFSIGNALED(status) && child.signalledAt != 0) {
      line("child ended by signal ", WTERMSIG(status), " after ", child.endedAt - child.signalledAt, " ms");
    } else if (WIFSIGNALED(status)) {
      line("child ended by signal ", WTERMSIG(status));
    } else {
      line("child exited with ", WEXITSTATUS(status));
    }
  } else if (child.signalledAt != 0 && nowMillis() - child.signalledAt > 10000) {
    line("child still running after 10000 ms");
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    child.endedAt = nowMillis();
  }
}

// Children forked from a thread other than the loop's, at moments the loop
// does not choose: some while it is inside Xlib or GL.
void* forkChildren(void*) {
  unsigned seed = static_cast<unsigned>(getpid());
  int ended = 0;
  int hung = 0;
  for (int i = 0; i < options.forkFromThread; ++i) {
    nap(static_cast<int>(rand_r(&seed) % 21));
    const pid_t pid = fork();
    if (pid < 0) {
      line("fork failed");
      break;
    }
    if (pid == 0) {
      journal.out.close();  // the parent's to close
      std::exit(0);
    }
    int status = 0;
    bool done = false;
    for (int waited = 0; waited < 2000 && !done; waited += 5) {
      done = waitpid(pid, &status, WNOHANG) == pid;
      if (!done) nap(5);
    }
    if (!done) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ++(done && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ended : hung);
  }
  line("children from a thread: ", ended, " ended, ", hung, " hung");
  return nullptr;
}

void* exitSoon(void*) {
  unsigned seed = static_cast<unsigned>(getpid());
  nap(static_cast<int>(rand_r(&seed) % 31));
  std::exit(options.exitFromThread);
}

// ---- The application -------------------------------------------------------------

void ownTermHandler(int) {
  line("own handler");
  _exit(42);
}

void ownAtexit() { line(getpid() == probeProcess ? "own atexit" : "own atexit in a child"); }
void setupsAtexit() { line(getpid() == probeProcess ? "setup's atexit" : "setup's atexit in a child"); }

class EndingProbe : public ofBaseApp {
 public:
  ~EndingProbe() override {
    line("~app");
    sayWhere("~app");
    act("destructor");
  }

  void setup() override {
    std::atexit(setupsAtexit);
    ofEnableAlphaMix();
    ofSetBackground(30, 30, 30);
    if (options.rate != 0) ofSetTargetRate(options.rate);
    if (options.noRepeat) ofSetKeyRepeat(false);
  }

  void update() override {
    const Running running;
    ++updates;
    watchChild(frames);
    if (frames == 2 && options.selfSignal != 0 && !signalThreadStarted) {
      signalThreadStarted = true;
      pthread_t thread;
      if (pthread_create(&thread, nullptr, sendSignal, nullptr) == 0) pthread_detach(thread);
    }
    if (frames == 3 && updatesAtThree++ == 0) {
      if (!options.fork.empty()) forkChild(frames);
      if (options.exitFromThread >= 0) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, exitSoon, nullptr) == 0) pthread_detach(thread);
      }
      if (options.forkFromThread > 0) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, forkChildren, nullptr) == 0) pthread_detach(thread);
      }
      act("update");
    }
  }

  void draw() override {
    const Running running;
    ++frames;
    // Only filled shapes before the exit, so that an outline in exit is new
    // to the driver.
    ofSetFilled();
    ofSetDrawColor(200, 80, 40);
    ofDrawRect(static_cast<float>(mouseX), static_cast<float>(mouseY), 20.0f, 20.0f);
    if (frames <= 10 || options.rate != 0) line("draw ", frames);
    if (journal.out.is_open()) {
      journal.out << "frame " << frames << ' ' << std::string(70, '.') << '\n';
      ++journal.lines;
    }
    if (frames == options.logAt) ofWriteLog(OF_WARNING, "frame %d", frames);
    for (int i = 1; i <= options.logEachDraw; ++i) {
      ofWriteLog(OF_WARNING, "frame %d line %d %s", frames, i, kLogDots.c_str());
    }
    if (frames == 3) act("draw");
  }

  void exit() override {
    line("exit");
    sayWhere("exit");
    if (signalSentAt != 0) line("exit ", nowMillis() - signalSentAt, " ms after the signal");
    if (options.exitDraws) {
      ofSetOutlined();
      ofSmoothOn();
      ofSetStrokeWidth(3.0f);
      ofSetDrawColor(250, 250, 250, 200);
      ofDrawRect(100.0f, 100.0f, 200.0f, 120.0f);
      // Without a current context GL has no renderer to name.
      line(glGetString(GL_RENDERER) != nullptr ? "exit drew" : "exit drew without a context");
    }
    act("exit");
  }

  void onKeyDown(int key) override {
    if (options.keyLines) line("key ", key);
  }
  void onKeyUp(int key) override {
    if (options.keyLines) line("keyup ", key);
  }

 private:
  int frames = 0;
  int updates = 0;
  int updatesAtThree = 0;
  bool signalThreadStarted = false;
};

struct ExitListener {
  void onExit(ofEventArgs&) {
    line("exitEvent");
    sayWhere("exitEvent");
    act("exitEvent");
  }
};

bool parse(int argc, char** argv) {
  using easel_test::value;
  const bool parsed = easel_test::Options("ending_probe")
                          .option("--rate", value("N", options.rate))
                          .option("--journal", value("PATH", options.journal))
                          .option("--stall-in", value("STEP", options.stallStep), value("MS", options.stallMillis))
                          .option("--go-on-after", value("PATH", options.goOnAfter))
                          .option("--pause-in", value("STEP", options.pauseStep), value("MS", options.pauseMillis))
                          .option("--throw-in", value("STEP", options.throwStep))
                          .option("--exit-in", value("STEP", options.exitStep), value("N", options.exitStatus))
                          .option("--glut-error-in", value("STEP", options.glutErrorStep))
                          .option("--terminate-in", value("STEP", options.terminateStep))
                          .option("--self-signal", value("SIG", options.selfSignal))
                          .flag("--signal-thread", options.signalThread)
                          .option("--fork", value("exit|stay", options.fork))
                          .flag("--exit-draws", options.exitDraws)
                          .flag("--own-term", options.ownTerm)
                          .flag("--key-lines", options.keyLines)
                          .flag("--no-repeat", options.noRepeat)
                          .option("--log-at", value("N", options.logAt))
                          .option("--fork-from-thread", value("N", options.forkFromThread))
                          .option("--log-each-draw", value("N", options.logEachDraw))
                          .option("--log-in", value("STEP", options.logStep), value("N", options.logLines))
                          .option("--exit-from-thread", value("N", options.exitFromThread))
                          .parse(argc, argv);
  if (parsed && !options.fork.empty() && options.fork != "exit" && options.fork != "stay") {
    line("ending_probe: --fork takes exit or stay, not \"", options.fork, "\"");
    return false;
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse(argc, argv)) return 2;
  probeProcess = getpid();
  mainThread = pthread_self();
  // A child forked from a thread may come while the loop's thread is inside
  // a journal line: with nothing buffered, the child's copy has nothing of
  // the parent's to write when it lets go of it.
  if (options.forkFromThread > 0) journal.out.rdbuf()->pubsetbuf(nullptr, 0);
  if (!options.journal.empty()) journal.out.open(options.journal);
  if (options.ownTerm) {
    struct sigaction own {};
    own.sa_handler = ownTermHandler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGTERM, &own, nullptr);
  }
  std::atexit(ownAtexit);
  // Never removed: it must still listen while the ending notifies.
  static ExitListener listener;
  ofAddListener(ofCoreEvents.exitEvent, &listener, &ExitListener::onExit);

  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  line("window ", easel::platform::currentWindow());
  ofStartApp(new EndingProbe());
  return 0;
}
