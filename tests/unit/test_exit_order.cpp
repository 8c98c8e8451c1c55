// What ofStartApp sets up and what the exit handler does when the process
// ends. Each case runs in a forked child (a death test) that ends through
// exit(0) and reports from its handlers on standard error, so the expected
// pattern fixes both the order and the count of the calls.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "easel.h"
#include "frame/app_runner_internal.h"
#include "frame/ending.h"
#include "frame/platform.h"

namespace {

namespace fake = easel::platform::testing;

int active() { return ofGetActiveApp() != nullptr ? 1 : 0; }

class ReportingApp : public ofBaseApp {
 public:
  ~ReportingApp() override { std::fprintf(stderr, "[~app]"); }
  void exit() override { std::fprintf(stderr, "[exit active=%d]", active()); }
};

// Listens to exitEvent for the rest of the child's life (exit does not unwind
// the stack, so a local object stays valid while the exit handlers run).
struct ExitListener {
  ExitListener() { ofAddListener(ofCoreEvents.exitEvent, this, &ExitListener::onExit); }
  void onExit(ofEventArgs&) { std::fprintf(stderr, "[exitEvent active=%d]", active()); }
};

// A window that does nothing but report the two calls ofStartApp makes.
class StubWindow : public ofAppBaseWindow {
 public:
  void open(int width, int height, int mode) override { std::fprintf(stderr, "[open %d %d %d]", width, height, mode); }
  void installCallbacks() override {
    ofBaseApp* app = ofGetActiveApp();
    std::fprintf(stderr, "[installCallbacks mouse=%d,%d clock=%d]", app->mouseX, app->mouseY, ofMillisSinceStart());
  }
  void runLoop(ofBaseApp* app) override {
    bool reseeded = false;
    for (float before : seededDraws) reseeded = reseeded || ofRandomUnit() != before;
    std::fprintf(stderr, "[runLoop same-app=%d clock=%d reseeded=%d]", app == ofGetActiveApp() ? 1 : 0,
                 ofMillisSinceStart(), reseeded ? 1 : 0);
  }
  float seededDraws[4] = {};
};

using ExitOrderDeathTest = ::testing::Test;

// The interface's own bodies: open, installCallbacks and runLoop do nothing,
// and runLoop returns.
ofAppBaseWindow silentWindow;

TEST(ExitOrderDeathTest, ApplicationExitThenExitEventThenDestructor) {
  EXPECT_EXIT(
      {
        ofOpenWindow(&silentWindow, 0, 0, OF_SCREEN_WINDOW);
        ExitListener listener;
        auto* app = new ReportingApp;
        app->mouseX = 17;
        app->mouseY = -4;
        ofStartApp(app);
        std::fprintf(stderr, "[started mouse=%d,%d same-app=%d]", app->mouseX, app->mouseY,
                     ofGetActiveApp() == app ? 1 : 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^\\[started mouse=0,0 same-app=1\\]\\[exit active=1\\]\\[exitEvent active=1\\]\\[~app\\]$");
}

TEST(ExitOrderDeathTest, NullApplicationOnlyNotifiesExitEvent) {
  EXPECT_EXIT(
      {
        ofOpenWindow(&silentWindow, 0, 0, OF_SCREEN_WINDOW);
        ExitListener listener;
        ofStartApp(nullptr);
        std::fprintf(stderr, "[started active=%d]", active());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^\\[started active=0\\]\\[exitEvent active=0\\]$");
}

TEST(ExitOrderDeathTest, StartUpOrderWithAWindowThenTheSameExit) {
  EXPECT_EXIT(
      {
        StubWindow window;
        ofOpenWindow(&window, 500, 400, OF_SCREEN_FULL);
        ExitListener listener;
        ofSeedRandomWith(1);
        for (float& draw : window.seededDraws) draw = ofRandomUnit();
        fake::useFakeClock(1000);
        ofRestartClock();
        fake::setFakeMillis(5000);
        auto* app = new ReportingApp;
        app->mouseX = 3;
        app->mouseY = 3;
        ofStartApp(app);
        std::fprintf(stderr, "[returned]");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^\\[open 500 400 1\\]"
      "\\[installCallbacks mouse=0,0 clock=4000\\]"
      "\\[runLoop same-app=1 clock=0 reseeded=1\\]"
      "\\[returned\\]"
      "\\[exit active=1\\]\\[exitEvent active=1\\]\\[~app\\]$");
}

// The kit's own endings (Escape, closing the window) call exit, and the exit
// handler runs the steps: the program's own handlers run in the order of
// their registration around it, those registered after ofStartApp (in
// setup, say) first, with the application intact.
void reportFromExitHandler() {
  std::fprintf(stderr, "[handler]");
  // freeglut's teardown calls the close notification again during exit; a
  // second end must return instead of calling exit inside exit.
  easel::ending::end(0);
  std::fprintf(stderr, "[second end returned]");
}

void reportFromLaterHandler() { std::fprintf(stderr, "[later handler active=%d]", active()); }

TEST(ExitOrderDeathTest, TheKitsEndRunsTheStepsFromTheExitHandlerOnce) {
  EXPECT_EXIT(
      {
        std::atexit(reportFromExitHandler);
        ExitListener listener;
        easel::installApp(new ReportingApp);
        std::atexit(ofOnExit);  // as ofStartApp registers it
        std::atexit(reportFromLaterHandler);
        easel::ending::end(0);
        std::fprintf(stderr, "[end returned]");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0),
      "^\\[later handler active=1\\]\\[exit active=1\\]\\[exitEvent active=1\\]\\[~app\\]\\[handler\\]"
      "\\[second end returned\\]$");
}

// A cause that comes while the steps run is noted: the step under way goes
// on, and the first cause's status stands.
class EndsAgainInExit : public ReportingApp {
 public:
  void exit() override {
    ReportingApp::exit();
    easel::ending::end(1);
    std::fprintf(stderr, "[second end returned]");
  }
};

TEST(ExitOrderDeathTest, ACauseDuringTheStepsIsOnlyNoted) {
  EXPECT_EXIT(
      {
        ExitListener listener;
        easel::installApp(new EndsAgainInExit);
        std::atexit(ofOnExit);
        easel::ending::end(0);
      },
      ::testing::ExitedWithCode(0),
      "^\\[exit active=1\\]\\[second end returned\\]\\[exitEvent active=1\\]\\[~app\\]$");
}

// An ending signal: the steps, the program's own exit processing, then the
// end by that very signal.
void ownHandler() { std::fprintf(stderr, "[own handler]"); }

TEST(ExitOrderDeathTest, ASignalRunsTheStepsAndExitProcessingThenEndsByTheSignal) {
  EXPECT_EXIT(
      {
        std::atexit(ownHandler);
        ExitListener listener;
        easel::installApp(new ReportingApp);
        std::atexit(ofOnExit);
        easel::platform::catchEndingSignals();
        raise(SIGTERM);  // only noted by the handler
        std::fprintf(stderr, "[noted]");
        easel::ending::takeUpArrivals();
      },
      ::testing::KilledBySignal(SIGTERM),
      "^\\[noted\\]\\[exit active=1\\]\\[exitEvent active=1\\]\\[~app\\]\\[own handler\\]$");
}

// Each step of the sequence that throws is reported; the steps after it still
// run, and the process does not report success.
[[noreturn]] void breakDown(const char* what) { throw std::runtime_error(what); }

class ThrowingApp : public ofBaseApp {
 public:
  explicit ThrowingApp(bool throwInDestructor) : throwInDestructor(throwInDestructor) {}
  // A destructor is noexcept, so this reaches std::terminate: the kit must
  // still report it and end with status 1, not abort.
  ~ThrowingApp() override {
    std::fprintf(stderr, "[~app]");
    if (throwInDestructor) breakDown("destructor broke");
  }
  void exit() override {
    std::fprintf(stderr, "[exit]");
    breakDown("exit broke");
  }
  bool throwInDestructor;
};

struct ThrowingListener {
  ThrowingListener() { ofAddListener(ofCoreEvents.exitEvent, this, &ThrowingListener::onExit); }
  ~ThrowingListener() { ofRemoveListener(ofCoreEvents.exitEvent, this, &ThrowingListener::onExit); }
  void onExit(ofEventArgs&) {
    std::fprintf(stderr, "[exitEvent]");
    throw 7;
  }
};

TEST(ExitOrderDeathTest, EveryThrowingStepIsReportedAndTheRestStillRuns) {
  const char* const steps =
      "^\\[exit\\]easel: exception from exit: exit broke\n"
      "\\[exitEvent\\]easel: exception from an exitEvent listener: not a std::exception\n"
      "\\[~app\\]";
  const std::string destructorBroke = "easel: exception from the application's destructor: destructor broke\n";
  struct Row {
    const char* name;
    bool fromAtexit;         // the program's own exit begins the ending instead of the kit's end
    bool destructorThrows;
    std::string afterSteps;  // what follows "[~app]"
  };
  // The program's own handler, registered first, still runs last: exit
  // processing goes on after the failures, also after a destructor that
  // throws (std::terminate must not return: the kit calls exit again, which
  // goes on with the rest), and the status is 1 all the same.
  const Row rows[] = {
      {"kit's end", false, true, destructorBroke + "\\[own handler\\]$"},
      {"application's own exit(0)", true, false, "\\[own handler\\]$"},
      {"application's own exit(0), the destructor throwing", true, true, destructorBroke + "\\[own handler\\]$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          setvbuf(stderr, nullptr, _IONBF, 0);
          std::atexit(ownHandler);
          ThrowingListener listener;
          easel::installApp(new ThrowingApp(row.destructorThrows));
          std::atexit(ofOnExit);
          if (row.fromAtexit) std::exit(0);
          easel::ending::end(0);
        },
        ::testing::ExitedWithCode(1), steps + row.afterSteps);
  }
}

// The program's own exit(n) from inside a step (its exit reporting a save
// that failed, say) is a second exit: the steps not begun still run once,
// the program's other handlers after them, and n is the status, except that
// 0 does not hide a failure that came first and a step that throws still
// makes it 1.
class ExitsFromExit : public ofBaseApp {
 public:
  ExitsFromExit(int status, bool destructorThrows) : status(status), destructorThrows(destructorThrows) {}
  ~ExitsFromExit() override {
    std::fprintf(stderr, "[~app]");
    if (destructorThrows) breakDown("destructor broke");
  }
  void exit() override {
    std::fprintf(stderr, "[exit active=%d]", active());
    std::exit(status);
  }
  int status;
  bool destructorThrows;
};

enum class FirstCause { Escape, Failure, Sigterm, ProgramExit2 };

TEST(ExitOrderDeathTest, TheProgramsOwnExitInAStepSetsTheStatus) {
  struct Row {
    const char* name;
    FirstCause cause;
    int inExit;  // the status exit calls exit with
    bool destructorThrows;
    int status;
  };
  const Row rows[] = {
      {"Escape, then exit(3) in exit", FirstCause::Escape, 3, false, 3},
      {"a failure, then exit(4) in exit", FirstCause::Failure, 4, false, 4},
      {"a failure, then exit(0) in exit", FirstCause::Failure, 0, false, 1},
      {"SIGTERM, then exit(3) in exit", FirstCause::Sigterm, 3, false, 3},
      {"SIGTERM, then exit(0) in exit", FirstCause::Sigterm, 0, false, 0},
      {"the program's exit(2), then exit(0) in exit", FirstCause::ProgramExit2, 0, false, 2},
      {"the program's exit(2), then exit(5) in exit", FirstCause::ProgramExit2, 5, false, 5},
      {"Escape, then exit(3) in exit and a destructor that throws", FirstCause::Escape, 3, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string destructorBroke =
        row.destructorThrows ? "easel: exception from the application's destructor: destructor broke\n" : "";
    EXPECT_EXIT(
        {
          setvbuf(stderr, nullptr, _IONBF, 0);
          std::atexit(ownHandler);
          ExitListener listener;
          easel::installApp(new ExitsFromExit(row.inExit, row.destructorThrows));
          std::atexit(ofOnExit);
          easel::ending::watchForProcessExit();  // as ofStartApp does: the program's own exit tells its status
          switch (row.cause) {
            case FirstCause::Escape:
              easel::ending::end(0);
              break;
            case FirstCause::Failure:
              easel::ending::end(1);
              break;
            case FirstCause::Sigterm:
              easel::platform::catchEndingSignals();
              raise(SIGTERM);
              easel::ending::takeUpArrivals();
              break;
            case FirstCause::ProgramExit2:
              std::exit(2);
          }
        },
        ::testing::ExitedWithCode(row.status),
        "^\\[exit active=1\\]\\[exitEvent active=1\\]\\[~app\\]" + destructorBroke + "\\[own handler\\]$");
  }
}

// ---- Misuse says so ------------------------------------------------------------

TEST(ExitOrderDeathTest, StartingWithoutAWindowSaysSoAndEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        setvbuf(stderr, nullptr, _IONBF, 0);
        ofOpenWindow(nullptr, 500, 500, OF_SCREEN_WINDOW);
        ExitListener listener;
        ofStartApp(new ReportingApp);
        std::fprintf(stderr, "[returned]");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1),
      "^easel: ofStartApp found no open window: call ofOpenWindow first\n"
      "\\[exit active=1\\]\\[exitEvent active=1\\]\\[~app\\]$");
}

class SecondApp : public ofBaseApp {
 public:
  ~SecondApp() override { std::fprintf(stderr, "[~second]"); }
  void setup() override { std::fprintf(stderr, "[second setup]"); }
  void exit() override { std::fprintf(stderr, "[second exit]"); }
};

TEST(ExitOrderDeathTest, ASecondStartDeletesTheNewApplicationUnusedAndTheFirstGoesOn) {
  EXPECT_EXIT(
      {
        setvbuf(stderr, nullptr, _IONBF, 0);
        ofOpenWindow(&silentWindow, 500, 500, OF_SCREEN_WINDOW);
        ExitListener listener;
        auto* first = new ReportingApp;
        ofStartApp(first);
        ofStartApp(new SecondApp);
        std::fprintf(stderr, "[first still active=%d]", ofGetActiveApp() == first ? 1 : 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^easel: ofStartApp was called again while an application runs; the new application is deleted unused\n"
      "\\[~second\\]\\[first still active=1\\]\\[exit active=1\\]\\[exitEvent active=1\\]\\[~app\\]$");
}

}  // namespace
