// The drawing state a run that follows another in the same window starts
// with: what a fresh process has once its window opened, whatever the run
// before left.
#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "graphics/drawing_state_internal.h"
#include "support/gl_window.h"

namespace {

// The fields of a style, to compare two styles in one expectation.
auto styleFields(const ofStyle& s) {
  return std::make_tuple(s.drawColor.r, s.drawColor.g, s.drawColor.b, s.drawColor.a, s.windingRule, s.rectAnchor,
                         s.filled, s.alphaMix, s.smoothOutlines, s.circleSegments, s.strokeWidth);
}

// Everything a sketch can change through the setters, away from its start value.
void leaveEverythingChanged() {
  ofSetDrawColor(10, 20, 30, 40);
  ofSetOutlined();
  ofSetRectAnchor(OF_ANCHOR_CENTER);
  ofEnableAlphaMix();
  ofSmoothOn();
  ofSetStrokeWidth(4.0f);
  ofSetPolyMode(OF_POLY_WINDING_NONZERO);
  ofSetBackground(1, 2, 3);
  ofSetAutoClear(false);
}

class DrawingReset : public ::testing::Test {
 protected:
  void TearDown() override { easel::resetDrawingState(); }
};

TEST_F(DrawingReset, GivesWhatAFreshProcessHasOnceItsWindowOpened) {
  leaveEverythingChanged();
  const int segments = ofCaptureStyle().circleSegments;

  easel::resetDrawingState();

  // The style as a fresh one has it, but for the segment count, which the
  // reset leaves alone.
  ofStyle expected;
  expected.circleSegments = segments;
  EXPECT_EQ(styleFields(ofCaptureStyle()), styleFields(expected));
  EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CORNER);
  EXPECT_TRUE(ofGetAutoClear());
  const float grey = 200.0f / 255.0f;
  const float* background = ofGetBackgroundRgba();
  EXPECT_EQ((std::array<float, 4>{background[0], background[1], background[2], background[3]}),
            (std::array<float, 4>{grey, grey, grey, 1.0f}));
  // And OpenGL agrees.
  std::array<GLfloat, 5> colourAndWidth{};
  glGetFloatv(GL_CURRENT_COLOR, colourAndWidth.data());
  glGetFloatv(GL_LINE_WIDTH, &colourAndWidth[4]);
  EXPECT_EQ(colourAndWidth, (std::array<GLfloat, 5>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
}

TEST_F(DrawingReset, ClearsNothingAtOnceEvenAfterARunWithoutAutoClear) {
  // A fresh process opens its window with auto-clear on, so the defaults'
  // background is only stored: the reset turns auto-clear on before it.
  glDrawBuffer(GL_BACK);
  glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ofSetAutoClear(false);

  easel::resetDrawingState();

  EXPECT_EQ(easel_test::backPixel(250, 250), (std::array<int, 4>{255, 0, 255, 255}));
}

}  // namespace
