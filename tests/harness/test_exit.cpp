// Finishing a run without ending the process, and sketches that end
// themselves: Escape, the window closed by the window manager or destroyed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "harness_apps.h"
#include "support/recording_app.h"
#include "x_window.h"

namespace {

using easel::testing::SketchEnded;
using easel::testing::SketchHarness;
using easel_test::EventRecorder;
using easel_test::Journal;
using easel_test::RecordingApp;
using Lines = std::vector<std::string>;

// Journals as RecordingApp does, and throws from exit.
class ThrowingExit : public RecordingApp {
 public:
  using RecordingApp::RecordingApp;
  void exit() override {
    RecordingApp::exit();
    throw std::runtime_error("no way out");
  }
};

TEST(Finish, RunsExitThenExitEventThenTheDestructorOnceAndTheProcessGoesOn) {
  Journal journal;
  EventRecorder events(journal);
  {
    SketchHarness harness;
    harness.start<RecordingApp>(journal);
    harness.step(3);
    journal.clear();
    EXPECT_EQ(harness.finish(), 0);
    EXPECT_EQ(journal.lines, (Lines{"exit", "exitEvent", "~app"}));
    EXPECT_FALSE(harness.running());
    EXPECT_FALSE(harness.ended());
    EXPECT_EQ(ofGetActiveApp(), nullptr);
    EXPECT_EQ(harness.finish(), 0);
  }  // the destructor finds the run finished
  EXPECT_EQ(journal.lines, (Lines{"exit", "exitEvent", "~app"}));

  // A second run in the same process has an exit sequence of its own.
  journal.clear();
  {
    SketchHarness again;
    again.start<RecordingApp>(journal);
    again.step();
    journal.clear();
  }  // finished by the destructor
  EXPECT_EQ(journal.lines, (Lines{"exit", "exitEvent", "~app"}));
}

TEST(Finish, AnExitThatThrowsStillDeletesTheAppAndGivesStatus1) {
  Journal journal;
  EventRecorder events(journal);
  SketchHarness harness;
  harness.start<ThrowingExit>(journal);
  harness.step();
  journal.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(harness.finish(), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("easel: exception from exit: no way out"), std::string::npos) << err;
  EXPECT_EQ(journal.lines, (Lines{"exit", "exitEvent", "~app"}));
}

TEST(EndingItself, EscapeEndsTheRunButNotTheProcess) {
  Journal journal;
  EventRecorder events(journal);
  {
    SketchHarness harness;
    harness.start<RecordingApp>(journal);
    harness.step(2);
    journal.clear();
    harness.pressKey(OF_KEY_ESC);  // the key-up never comes: the sketch is gone
    EXPECT_EQ(journal.lines, (Lines{"onKeyDown 27", "keyDownEvent 27", "exit", "exitEvent", "~app"}));
    EXPECT_TRUE(harness.ended());
    EXPECT_FALSE(harness.running());
    EXPECT_EQ(harness.endStatus(), 0);
    EXPECT_EQ(harness.endReport(), "the sketch ended with status 0");
    try {
      harness.step();
      ADD_FAILURE() << "step after the end did not throw";
    } catch (const SketchEnded& ended) {
      EXPECT_STREQ(ended.what(), "the sketch ended with status 0");
      EXPECT_EQ(ended.status(), 0);
    }
    EXPECT_THROW(harness.movePointer(1, 1), SketchEnded);
    EXPECT_EQ(harness.finish(), 0);
  }
  EXPECT_EQ(journal.lines, (Lines{"onKeyDown 27", "keyDownEvent 27", "exit", "exitEvent", "~app"}));

  // Still the same process, and the window serves the next run.
  SketchHarness next;
  next.start<harness_test::CornerApp>();
  next.step();
  EXPECT_EQ(next.pixel(0, 0), harness_test::kCornerColours[0]);
}

TEST(EndingItself, EscapeWithAnExitThatThrowsEndsWithStatus1) {
  Journal journal;
  SketchHarness harness;
  harness.start<ThrowingExit>(journal);
  harness.step();
  ::testing::internal::CaptureStderr();
  harness.keyDown(OF_KEY_ESC);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(harness.endReport(), "the sketch ended with status 1");
  EXPECT_EQ(harness.finish(), 1);
}

// An exception from the sketch's code ends the run as it ends a real sketch:
// the kit names it, the exit sequence runs once, the status is 1; the test
// process goes on.
class ThrowsFromUpdate : public RecordingApp {
 public:
  using RecordingApp::RecordingApp;
  void update() override {
    RecordingApp::update();
    if (ofGetFramesDrawn() == 2) throw std::runtime_error("lost the plot");
  }
};

TEST(EndingItself, AnExceptionFromUpdateEndsTheRunWithStatus1) {
  Journal journal;
  SketchHarness harness;
  harness.start<ThrowsFromUpdate>(journal);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(harness.step(5), 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "easel: exception from update: lost the plot\n");
  EXPECT_EQ(harness.endReport(), "the sketch ended with status 1");
  const Lines tail(journal.lines.end() - 3, journal.lines.end());
  EXPECT_EQ(tail, (Lines{"update", "exit", "~app"}));
  EXPECT_EQ(harness.finish(), 1);
}

// Ending from inside the sketch's own code: the application must outlive
// the call it asked from (under ASan a use after free would show here).
class EndsFromUpdate : public ofBaseApp {
 public:
  explicit EndsFromUpdate(Lines& seen) : seen(seen) {}
  ~EndsFromUpdate() override { seen.push_back("~app"); }
  void update() override {
    if (ofGetFramesDrawn() != 1) return;
    ofAppGlutWindow::terminateApp();
    seen.push_back("update went on after " + std::to_string(updates));  // this object is still alive
  }
  void exit() override { seen.push_back("exit"); }
  Lines& seen;
  int updates = 7;
};

TEST(EndingItself, EndingFromInsideUpdateRunsTheSequenceAfterUpdateReturns) {
  Lines seen;
  SketchHarness harness;
  harness.start<EndsFromUpdate>(seen);
  EXPECT_EQ(harness.step(4), 1);
  EXPECT_EQ(seen, (Lines{"update went on after 7", "exit", "~app"}));
  EXPECT_EQ(harness.endReport(), "the sketch ended with status 0");
}

// A sketch that ends the process itself (exit, or quick_exit, which runs no
// atexit handler, from its own code): in a test that would look like
// success, so the harness ends the process with status 1, after the steps.
class CallsExit : public ofBaseApp {
 public:
  explicit CallsExit(bool quick) : quick(quick) {}
  ~CallsExit() override { std::fputs("[~app]", stderr); }
  void update() override {
    if (ofGetFramesDrawn() != 2) return;
    if (quick) std::quick_exit(0);
    std::exit(0);
  }
  void exit() override { std::fputs("[exit]", stderr); }
  bool quick;
};

class EndingItselfDeathTest : public ::testing::TestWithParam<bool> {};

TEST_P(EndingItselfDeathTest, AnExitCallFromTheSketchEndsTheTestProcessWithStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child opens a window of its own
  const bool quick = GetParam();
  EXPECT_EXIT(
      {
        SketchHarness harness;
        harness.start<CallsExit>(quick);
        harness.step(5);
      },
      ::testing::ExitedWithCode(1), "the process is ending while a sketch is running.*\\[exit\\]\\[~app\\]$");
}

INSTANTIATE_TEST_SUITE_P(Calls, EndingItselfDeathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "QuickExit" : "Exit";
                         });

// The window manager's close and another client's destroy both end the
// sketch with status 0 at the next frame; the test process carries on.
class WindowLoss : public ::testing::TestWithParam<bool> {};

TEST_P(WindowLoss, EndsTheRunWithStatus0AndLeavesTheProcess) {
  const bool destroy = GetParam();
  Journal journal;
  EventRecorder events(journal);
  SketchHarness harness;
  harness.start<RecordingApp>(journal);
  harness.step(2);
  journal.clear();
  const unsigned long window = easel::platform::currentWindow();
  ASSERT_NE(window, 0u);
  if (destroy) {
    harness_test::destroyWindow(window);
  } else {
    harness_test::requestClose(window);
  }
  // The news arrives through X: step until the sketch has ended, with a bound.
  int frames = 0;
  while (harness.running() && frames < 1000) frames += harness.step() + 1;
  ASSERT_TRUE(harness.ended()) << "still running after " << frames << " steps";
  EXPECT_EQ(harness.endReport(), "the sketch ended with status 0");
  EXPECT_EQ(journal.lines.size() >= 3 ? Lines(journal.lines.end() - 3, journal.lines.end()) : journal.lines,
            (Lines{"exit", "exitEvent", "~app"}));
  EXPECT_EQ(harness.finish(), 0);
  // GLUT cannot open a second window: a later run in this process says so.
  SketchHarness next;
  EXPECT_THROW(next.start<RecordingApp>(journal), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowLoss, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Destroyed" : "ClosedByTheWindowManager";
                         });

}  // namespace
