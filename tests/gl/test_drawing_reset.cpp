// The drawing state a run that follows another in the same window starts
// with: what a fresh process has once its window opened, whatever the run
// before left.
#include <gtest/gtest.h>

#include <array>

#include "graphics/drawing_state_internal.h"
#include "graphics/style_records_internal.h"
#include "support/gl_window.h"

namespace {

std::array<float, 4> glColour() {
  std::array<float, 4> rgba{};
  glGetFloatv(GL_CURRENT_COLOR, rgba.data());
  return rgba;
}

float glFloat(GLenum name) {
  GLfloat value = 0.0f;
  glGetFloatv(name, &value);
  return value;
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
  const int segments = easel::drawingState().activeStyle.circleSegments;

  easel::resetDrawingState();

  const easel::DrawingState& s = easel::drawingState();
  const ofStyle fresh;
  EXPECT_EQ(s.fillMode, OF_SHAPE_FILLED);
  EXPECT_EQ(s.rectAnchor, OF_ANCHOR_CORNER);
  EXPECT_FALSE(s.smoothOutlines);
  EXPECT_TRUE(s.autoClear);
  EXPECT_EQ(easel::styleRecordsState().windingRule, OF_POLY_WINDING_ODD);
  const float grey = 200.0f / 255.0f;
  EXPECT_EQ((std::array<float, 4>{s.backgroundRgba[0], s.backgroundRgba[1], s.backgroundRgba[2], s.backgroundRgba[3]}),
            (std::array<float, 4>{grey, grey, grey, 1.0f}));
  // The mirror as a fresh style has it, but for the segment count, which
  // the reset leaves alone.
  const ofStyle& mirror = s.activeStyle;
  EXPECT_EQ((std::array<float, 4>{mirror.drawColor.r, mirror.drawColor.g, mirror.drawColor.b, mirror.drawColor.a}),
            (std::array<float, 4>{fresh.drawColor.r, fresh.drawColor.g, fresh.drawColor.b, fresh.drawColor.a}));
  EXPECT_EQ(mirror.windingRule, fresh.windingRule);
  EXPECT_EQ(mirror.rectAnchor, fresh.rectAnchor);
  EXPECT_EQ(mirror.filled, fresh.filled);
  EXPECT_EQ(mirror.alphaMix, fresh.alphaMix);
  EXPECT_EQ(mirror.smoothOutlines, fresh.smoothOutlines);
  EXPECT_EQ(mirror.strokeWidth, fresh.strokeWidth);
  EXPECT_EQ(mirror.circleSegments, segments);
  // And OpenGL agrees.
  EXPECT_EQ(glColour(), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(glFloat(GL_LINE_WIDTH), 1.0f);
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
