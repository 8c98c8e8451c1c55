// What ofStartApp sets up and what the exit handler does when the process
// ends. Each case runs in a forked child (a death test) that ends through
// exit(0) and reports from its handlers on standard error, so the expected
// pattern fixes both the order and the count of the calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "easel.h"
#include "frame/app_runner_internal.h"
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

// The kit's own exits (Escape, closing the window) run the sequence first,
// while the window still exists, and only then call exit.
void reportFromExitHandler() {
  std::fprintf(stderr, "[handler under-way=%d]", easel::platform::exitUnderWay() ? 1 : 0);
  // freeglut's teardown calls the close notification again during exit; a
  // second finish must return instead of calling exit inside exit.
  easel::finishSketch(0);
  std::fprintf(stderr, "[second finish returned]");
}

TEST(ExitOrderDeathTest, FinishRunsTheSequenceBeforeTheExitHandlersOnce) {
  EXPECT_EXIT(
      {
        std::atexit(reportFromExitHandler);
        ExitListener listener;
        easel::installApp(new ReportingApp);
        std::atexit(ofOnExit);  // as ofStartApp registers it: it must find the sequence done
        std::fprintf(stderr, "[before under-way=%d]", easel::platform::exitUnderWay() ? 1 : 0);
        easel::finishSketch(0);
        std::fprintf(stderr, "[finish returned]");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0),
      "^\\[before under-way=0\\]\\[exit active=1\\]\\[exitEvent active=1\\]\\[~app\\]"
      "\\[handler under-way=1\\]\\[second finish returned\\]$");
}

TEST(ExitOrderDeathTest, FinishReturnsOnceAnExitIsUnderWay) {
  EXPECT_EXIT(
      {
        easel::platform::markExitUnderWay();
        easel::installApp(new ReportingApp);
        easel::finishSketch(0);
        std::fprintf(stderr, "[finish returned]");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "^\\[finish returned\\]$");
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
  struct Row {
    const char* name;
    bool fromAtexit;  // the sequence run by the exit handler instead of by the kit
  };
  for (const Row& row : {Row{"kit's exit", false}, Row{"application's own exit(0)", true}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          setvbuf(stderr, nullptr, _IONBF, 0);
          ThrowingListener listener;
          easel::installApp(new ThrowingApp(true));
          std::atexit(ofOnExit);
          if (row.fromAtexit) std::exit(0);
          easel::finishSketch(0);
        },
        ::testing::ExitedWithCode(1),
        "^\\[exit\\]easel: exception from exit: exit broke\n"
        "\\[exitEvent\\]easel: exception from an exitEvent listener: not a std::exception\n"
        "\\[~app\\]easel: exception from the application's destructor: destructor broke\n$");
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
