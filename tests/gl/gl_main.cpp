// Opens the one real freeglut window this test process gets (GLUT cannot be
// initialised twice), then runs the tests with its GL context current.
#include <gtest/gtest.h>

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
  return RUN_ALL_TESTS();
}
