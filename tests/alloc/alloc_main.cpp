// Opens this process's one window, as the sketch's entry would, with the
// callbacks and the window watch installed, then runs the tests in it.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "frame/platform.h"
#include "support/gl_window.h"

namespace {
ofAppGlutWindow* window = nullptr;
}

ofAppGlutWindow& easel_test::glWindow() { return *window; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest discovery) needs no window, and may run where
  // leak detection is on.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static ofAppGlutWindow testWindow;
  window = &testWindow;
  ofOpenWindow(window, easel_test::kWindowSize, easel_test::kWindowSize, OF_SCREEN_WINDOW);
  window->installCallbacks();
  // The map, the first reshape and the first display pass, as the main loop
  // would deliver them before the steady state the tests measure.
  for (int i = 0; i < 500 && ofGetFramesDrawn() == 0; ++i) glutMainLoopEvent();
  const int status = RUN_ALL_TESTS();
  // freeglut's exit handler calls the close notification; returning from
  // main is already an exit, and the kit must not start a second one.
  easel::platform::markExitUnderWay();
  return status;
}
