// In steady state the sketch's frames and the kit's event notifications reach
// the heap zero times: counted, over well over a thousand frames, with the
// counter shown to see an allocation when there is one.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "allocation_counter.h"
#include "frame/glut_window_driver.h"
#include "frame/glut_window_internal.h"
#include "sketch/followers.h"
#include "support/gl_window.h"

namespace {

using easel_test::allocationCounts;
using easel_test::AllocationCounts;

// The first frames are not steady: Mesa compiles its shaders and sizes its
// buffers on them.
constexpr int kWarmUpFrames = 100;
constexpr int kCountedFrames = 1200;

// Where deliberate allocations go, so the compiler cannot drop them.
int* volatile newSink = nullptr;
void* volatile mallocSink = nullptr;

AllocationCounts since(const AllocationCounts& before) {
  const AllocationCounts now = allocationCounts();
  return {now.news - before.news, now.mallocs - before.mallocs};
}

// As GLUT's loop makes a frame: a tick that X events cut short is called
// again once GLUT has dispatched them.
void frame() {
  easel::glut::tickUntilUpdated();
  easel::glut::displayPass();
}

// As runLoop attaches an application: setup, then one update, before the loop.
void attach(testApp& app) {
  easel::glutWindowState().window.attachedApp = &app;
  app.setup();
  app.update();
}

// A pointer path that never stays still, inside the window.
int pathX(int i) { return 20 + (i * 7) % 460; }
int pathY(int i) { return 20 + (i * 13) % 460; }

TEST(AllocationCounter, SeesOneDeliberateNew) {
  const AllocationCounts before = allocationCounts();
  newSink = new int(7);
  const AllocationCounts counted = since(before);
  delete newSink;
  EXPECT_EQ(counted.news, 1u);
  EXPECT_EQ(counted.mallocs, 0u) << "operator new must not also count as a malloc";
}

TEST(AllocationCounter, SeesOneDeliberateMalloc) {
  if (!easel_test::countsMalloc()) GTEST_SKIP() << "AddressSanitizer owns malloc in this build; only operator new is counted";
  const AllocationCounts before = allocationCounts();
  mallocSink = std::malloc(24);
  const AllocationCounts counted = since(before);
  std::free(mallocSink);
  EXPECT_EQ(counted.mallocs, 1u);
  EXPECT_EQ(counted.news, 0u);
}

// The caption is copied into a string object by the kit, inside the kit's
// own library, and that copy into the window's record, which keeps the
// sketch's caption: the counter sees allocations made there, not only in
// tests.
TEST(AllocationCounter, SeesAnAllocationMadeInsideTheKit) {
  const AllocationCounts before = allocationCounts();
  ofSetCaption("a caption far too long for the short-string buffer");
  EXPECT_EQ(since(before).news, 2u);
  // The record's string keeps its room: the same caption again is the one
  // copy of the call.
  const AllocationCounts again = allocationCounts();
  ofSetCaption("a caption far too long for the short-string buffer");
  EXPECT_EQ(since(again).news, 1u);
}

struct SteadyCase {
  const char* name;
  bool autoClear;      // false: the front-buffer path with glFlush
  int targetRate;      // frames per second; 0 leaves pacing off as the sketch does
};

void PrintTo(const SteadyCase& row, std::ostream* out) { *out << row.name; }

class SketchFrames : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SketchFrames, AllocateNothingPerFrame) {
  const SteadyCase& row = GetParam();
  testApp app;
  attach(app);
  ofSetAutoClear(row.autoClear);
  if (row.targetRate != 0) ofSetTargetRate(row.targetRate);

  for (int i = 0; i < kWarmUpFrames; ++i) {
    easel::glut::hoverCallback(pathX(i), pathY(i));
    frame();
  }
  const ofPoint fastestBefore = app.follower.pointA;
  const int framesBefore = ofGetFramesDrawn();
  const AllocationCounts before = allocationCounts();
  for (int i = 0; i < kCountedFrames; ++i) {
    easel::glut::hoverCallback(pathX(i), pathY(i));
    frame();
  }
  const AllocationCounts counted = since(before);
  const int framesCounted = ofGetFramesDrawn() - framesBefore;
  easel::glutWindowState().window.attachedApp = nullptr;

  EXPECT_EQ(counted.news, 0u) << "operator new calls over " << kCountedFrames << " frames";
  if (easel_test::countsMalloc()) {
    EXPECT_EQ(counted.mallocs, 0u) << "malloc calls from the kit over " << kCountedFrames << " frames";
  }
  // The loop really ran the sketch: every pass counted, and the pointer
  // input moved the fastest follower.
  EXPECT_EQ(framesCounted, kCountedFrames);
  EXPECT_NE(app.follower.pointA.x, fastestBefore.x);
  EXPECT_NE(app.follower.pointA.y, fastestBefore.y);
}

INSTANTIATE_TEST_SUITE_P(Paths, SketchFrames,
                         ::testing::Values(SteadyCase{"AutoClear", true, 0},
                                           SteadyCase{"FrontBuffer", false, 0},
                                           SteadyCase{"Paced1000", true, 1000}),
                         [](const ::testing::TestParamInfo<SteadyCase>& info) { return std::string(info.param.name); });

// Every input callback stores, calls the handler and notifies its event: none
// of it reaches the heap, however often input arrives.
TEST(SketchInput, NotificationsAllocateNothing) {
  testApp app;
  attach(app);
  for (int i = 0; i < kWarmUpFrames; ++i) frame();

  auto oneOfEach = [](int i) {
    const int x = pathX(i), y = pathY(i);
    easel::glut::hoverCallback(x, y);
    easel::glut::buttonCallback(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
    easel::glut::dragCallback(x + 1, y + 1);
    easel::glut::buttonCallback(GLUT_LEFT_BUTTON, GLUT_UP, x + 1, y + 1);
    easel::glut::charDownCallback('a', x, y);
    easel::glut::charUpCallback('a', x, y);
    easel::glut::specialDownCallback(GLUT_KEY_LEFT, x, y);
    easel::glut::specialUpCallback(GLUT_KEY_LEFT, x, y);
    easel::glut::reshapeCallback(easel_test::kWindowSize, easel_test::kWindowSize);
  };
  for (int i = 0; i < 10; ++i) oneOfEach(i);

  constexpr int kRounds = 1000;
  const AllocationCounts before = allocationCounts();
  for (int i = 0; i < kRounds; ++i) oneOfEach(i);
  const AllocationCounts counted = since(before);
  easel::glutWindowState().window.attachedApp = nullptr;

  EXPECT_EQ(counted.news, 0u) << "operator new calls over " << kRounds * 9 << " notifications";
  if (easel_test::countsMalloc()) {
    EXPECT_EQ(counted.mallocs, 0u) << "malloc calls from the kit over " << kRounds * 9 << " notifications";
  }
  // The last button release stored its position in the application.
  EXPECT_EQ(app.mouseX, pathX(kRounds - 1) + 1);
  EXPECT_EQ(app.mouseY, pathY(kRounds - 1) + 1);
}

}  // namespace
