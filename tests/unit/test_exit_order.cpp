// What ofStartApp sets up and what the exit handler does when the process
// ends. Each case runs in a forked child (a death test) that ends through
// exit(0) and reports from its handlers on standard error, so the expected
// pattern fixes both the order and the count of the calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "easel.h"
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

TEST(ExitOrderDeathTest, ApplicationExitThenExitEventThenDestructor) {
  EXPECT_EXIT(
      {
        ofOpenWindow(nullptr, 0, 0, OF_SCREEN_WINDOW);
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
        ofOpenWindow(nullptr, 0, 0, OF_SCREEN_WINDOW);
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

}  // namespace
