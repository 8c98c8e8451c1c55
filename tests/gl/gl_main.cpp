// Opens the one real freeglut window this test process gets (GLUT cannot be
// initialised twice), then runs the tests with its GL context current.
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
  const int status = RUN_ALL_TESTS();
  // A test that installed the callbacks also installed the close
  // notification, which freeglut's own exit handler calls while main returns:
  // it must not end the process a second time with status 0 over a failure.
  easel::platform::markExitUnderWay();
  return status;
}
