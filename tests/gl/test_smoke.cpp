/*
 * Checks the shared window's size, the red channel of its default background and its enabled
 * vertex array.
 */
#include <gtest/gtest.h>

#include "support/gl_window.h"

TEST(GlWindow, OpensAtRequestedSizeWithDefaults) {
  EXPECT_EQ(ofWindowWidth(), easel_test::kWindowSize);
  EXPECT_EQ(ofWindowHeight(), easel_test::kWindowSize);
  const float* bg = ofGetBackgroundRgba();
  EXPECT_FLOAT_EQ(bg[0], 200.0f / 255.0f);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
}
