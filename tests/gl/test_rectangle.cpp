// The rectangle in a real context: what it hands to OpenGL, what it draws,
// and what GL state it leaves behind.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "graphics/drawing_state_internal.h"
#include "support/gl_window.h"

namespace {

using easel_test::backPixel;

// Every test starts from the state a display pass leaves before the
// application draws, and hands the shared window back at the defaults.
class Rectangle : public ::testing::Test {
 protected:
  // The order matters: the defaults go first and the explicit values override them. The hint
  // starts at GL_FASTEST because the smoothing test expects GL_NICEST after a smoothed outline, so
  // a hint that was never written would show.
  void SetUp() override {
    easel_test::startFromDrawingDefaults();
    glLineWidth(1.0f);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glDisable(GL_LINE_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ofApplyPixelProjection();
  }
  // OpenGL keeps an error flag until it is read, so the check at the end also catches an error
  // raised earlier in the test body, not just one from the resets above it.
  void TearDown() override {
    ofApplyDrawingDefaults();
    ofSetFilled();
    ofSetRectAnchor(OF_ANCHOR_CORNER);
    glBlendFunc(GL_ONE, GL_ZERO);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glLineWidth(1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
};

// Alpha is dropped; comparing text makes a failed probe print its three channels.
std::string rgb(const std::array<int, 4>& p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// A name that OpenGL rejects leaves the value at 0 and raises an error, which TearDown then
// reports.
GLint getInt(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// The expected array holds x, y pairs, one pair for each corner in drawing order.
struct VertexRow {
  const char* name;
  int anchor;
  float x, y, w, h;
  float expected[8];
};

// With the centre anchor half the size comes off first: x 100 and width 20 give 100 - 10 = 90 on
// the left and 110 on the right. A negative width is not normalised: 10 + (-30) = -20, so the
// second corner lies left of the first.
TEST_F(Rectangle, VertexBufferHoldsFourCornersInOrder) {
  const VertexRow rows[] = {
      {"corner", OF_ANCHOR_CORNER, 10, 20, 30, 40, {10, 20, 40, 20, 40, 60, 10, 60}},
      {"centre", OF_ANCHOR_CENTER, 100, 50, 20, 20, {90, 40, 110, 40, 110, 60, 90, 60}},
      {"centre, odd sizes", OF_ANCHOR_CENTER, 0, 0, 3, 5, {-1.5f, -2.5f, 1.5f, -2.5f, 1.5f, 2.5f, -1.5f, 2.5f}},
      {"corner, negative width", OF_ANCHOR_CORNER, 10, 20, -30, 40, {10, 20, -20, 20, -20, 60, 10, 60}},
  };
  // A pointer the rectangle must replace, with a layout unlike its own.
  static const GLint decoy[12] = {};
  for (const VertexRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Set again for each row, otherwise the pointer left by the previous rectangle could pass for
    // this one's. Size 3, GL_INT and stride 12 all differ from the values expected below.
    glVertexPointer(3, GL_INT, 12, decoy);
    ofSetRectAnchor(row.anchor);

    ofDrawRect(row.x, row.y, row.w, row.h);

    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_SIZE), 2);
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_STRIDE), 0);
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    // Both pointer checks are fatal, because the copy below would otherwise read from null or
    // compare the decoy's data.
    ASSERT_NE(pointer, nullptr);
    ASSERT_NE(pointer, static_cast<const GLvoid*>(decoy));
    float vertices[8];
    // OpenGL stores just the address of a client-side array, so the rectangle's eight floats must
    // still exist after ofDrawRect has returned.
    std::memcpy(vertices, pointer, sizeof vertices);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(vertices[i], row.expected[i]) << "vertex " << i / 2 + 1 << (i % 2 == 0 ? " x" : " y");
    }
  }
}

// Coordinates on whole pixels put a filled rectangle's edges between pixel
// centres; an outline at half pixels runs through pixel centres. Either way
// no pixel that is checked sits on a rasterisation tie.
TEST_F(Rectangle, FilledCoversTheInteriorInTheCurrentGlColour) {
  ofSetDrawColor(10, 10, 10);  // the drawing state's mirror says one thing...
  glColor4ub(200, 100, 50, 255);  // ...OpenGL holds another
  // With the array switched off beforehand, the pixels appear only if the draw enables it itself.
  glDisableClientState(GL_VERTEX_ARRAY);
  ofSetFilled();

  ofDrawRect(100, 100, 50, 50);  // pixels 100..149 in both directions

  // Pixel 100 has its centre at 100.5 and pixel 149 at 149.5, both between the edges 100 and 150.
  // The last four probes lie one pixel outside, one on each side.
  const struct {
    int x, y;
    const char* expected;
  } probes[] = {
      {100, 100, "200,100,50"}, {149, 149, "200,100,50"}, {125, 125, "200,100,50"}, {100, 149, "200,100,50"},
      {99, 125, "0,0,0"},       {150, 125, "0,0,0"},       {125, 99, "0,0,0"},       {125, 150, "0,0,0"},
  };
  for (const auto& probe : probes) {
    SCOPED_TRACE("pixel " + std::to_string(probe.x) + "," + std::to_string(probe.y));
    EXPECT_EQ(rgb(backPixel(probe.x, probe.y)), probe.expected);
  }
}

TEST_F(Rectangle, OutlinedDrawsTheFourEdgesAndLeavesTheInside) {
  glColor4ub(40, 220, 90, 255);
  ofSetOutlined();

  ofDrawRect(100.5f, 100.5f, 40, 40);  // edges through rows and columns 100 and 140

  // The first four probes sit midway along each edge. The black ones stay two pixels away from an
  // edge (98 and 102 around 100, 138 and 142 around 140), so the pixels directly beside a line are
  // left unchecked.
  const struct {
    int x, y;
    const char* expected;
  } probes[] = {
      {120, 100, "40,220,90"}, {140, 120, "40,220,90"}, {120, 140, "40,220,90"}, {100, 120, "40,220,90"},
      {120, 120, "0,0,0"},     {120, 102, "0,0,0"},     {102, 120, "0,0,0"},     {138, 138, "0,0,0"},
      {120, 98, "0,0,0"},      {142, 120, "0,0,0"},
  };
  for (const auto& probe : probes) {
    SCOPED_TRACE("pixel " + std::to_string(probe.x) + "," + std::to_string(probe.y));
    EXPECT_EQ(rgb(backPixel(probe.x, probe.y)), probe.expected);
  }
}

// Without blending, alpha 128 has no effect on the colour and white arrives as 255. With
// source-alpha blending over black it becomes 255 * 128 / 255 = 128 at full coverage and less at
// partial coverage; the limit of 129 leaves one unit for rounding.
TEST_F(Rectangle, SmoothedOutlineIsBlendedWhileAlphaMixIsOff) {
  ofDisableAlphaMix();
  glColor4ub(255, 255, 255, 128);
  ofSetOutlined();
  ofDrawRect(100.5f, 100.5f, 40, 40);
  const int unsmoothed = backPixel(120, 100)[0];

  ofSmoothOn();
  // Drawn 200 pixels along in y, so the smoothed line blends with the black background and not
  // with the first outline.
  ofDrawRect(100.5f, 300.5f, 40, 40);
  const int smoothed = backPixel(120, 300)[0];

  EXPECT_EQ(unsmoothed, 255);
  // Half-transparent white over black: at most half, whatever the coverage.
  EXPECT_GT(smoothed, 0);
  EXPECT_LE(smoothed, 129);
}

// The hint has an expected value of its own because it is not restored: GL_NICEST stays behind
// after a smoothed outline, while the enables, blend factors and attribute stack depth must come
// back as they were.
struct ScopeRow {
  const char* name;
  bool outlined;
  bool smooth;
  bool blendBefore;
  bool lineSmoothBefore;
  GLint hintAfter;
};

TEST_F(Rectangle, SmoothingScopeRestoresWhatItChanges) {
  const ScopeRow rows[] = {
      {"outlined, smoothing on", true, true, false, false, GL_NICEST},
      {"outlined, smoothing on, blending and line smoothing already on", true, true, true, true, GL_NICEST},
      {"filled, smoothing on: no scope", false, true, false, false, GL_FASTEST},
      {"outlined, smoothing off: no scope", true, false, false, false, GL_FASTEST},
  };
  for (const ScopeRow& row : rows) {
    SCOPED_TRACE(row.name);
    row.blendBefore ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    row.lineSmoothBefore ? glEnable(GL_LINE_SMOOTH) : glDisable(GL_LINE_SMOOTH);
    // These factors differ from the source-alpha pair used for mixing, so factors left behind by
    // the scope would show.
    glBlendFunc(GL_ONE, GL_ZERO);
    // The first two rows leave GL_NICEST, so without this reset the two rows without a scope would
    // fail.
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glDisableClientState(GL_VERTEX_ARRAY);
    row.outlined ? ofSetOutlined() : ofSetFilled();
    row.smooth ? ofSmoothOn() : ofSmoothOff();
    // Compared after the draw to catch an attribute push without its pop.
    const GLint depthBefore = getInt(GL_ATTRIB_STACK_DEPTH);

    ofDrawRect(20, 20, 30, 30);

    EXPECT_EQ(glIsEnabled(GL_BLEND), row.blendBefore ? GL_TRUE : GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH), row.lineSmoothBefore ? GL_TRUE : GL_FALSE);
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ZERO);
    EXPECT_EQ(getInt(GL_LINE_SMOOTH_HINT), row.hintAfter);
    EXPECT_EQ(getInt(GL_ATTRIB_STACK_DEPTH), depthBefore);
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY), GL_TRUE);
  }
}

// Holds what a rectangle must not change, from both OpenGL and the drawing state, since the two
// can disagree.
struct Snapshot {
  GLfloat color[4];
  GLfloat modelview[16];
  GLfloat projection[16];
  GLfloat lineWidth;
  GLint matrixMode;
  float fillMode;
  int rectAnchor;
  bool smoothOutlines;
  ofColor mirror;
};

Snapshot snapshot() {
  Snapshot s{};
  glGetFloatv(GL_CURRENT_COLOR, s.color);
  glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
  glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
  s.matrixMode = getInt(GL_MATRIX_MODE);
  // This refers to the live state, so the values are copied out; a stored reference would make the
  // before and after snapshots identical.
  const easel::DrawingState& d = easel::drawingState();
  s.fillMode = d.fillMode();
  s.rectAnchor = d.rectAnchor();
  s.smoothOutlines = d.smoothOutlines();
  s.mirror = d.activeStyle.drawColor;
  return s;
}

// Equality is exact because both sides are readings of values that should not have been written in
// between.
void expectSame(const Snapshot& before, const Snapshot& after) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after.color[i], before.color[i]) << "colour " << i;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(after.modelview[i], before.modelview[i]) << "modelview " << i;
    EXPECT_EQ(after.projection[i], before.projection[i]) << "projection " << i;
  }
  EXPECT_EQ(after.lineWidth, before.lineWidth);
  EXPECT_EQ(after.matrixMode, before.matrixMode);
  EXPECT_EQ(after.fillMode, before.fillMode);
  EXPECT_EQ(after.rectAnchor, before.rectAnchor);
  EXPECT_EQ(after.smoothOutlines, before.smoothOutlines);
  EXPECT_EQ(after.mirror.r, before.mirror.r);
  EXPECT_EQ(after.mirror.g, before.mirror.g);
  EXPECT_EQ(after.mirror.b, before.mirror.b);
  EXPECT_EQ(after.mirror.a, before.mirror.a);
}

TEST_F(Rectangle, LeavesColourMatricesLineWidthAndDrawingStateAlone) {
  // The mirror and OpenGL's colour are set to different values on purpose: a draw that copied one
  // into the other would change the snapshot.
  ofSetDrawColor(1, 2, 3, 4);
  glColor4f(0.25f, 0.5f, 0.75f, 0.125f);
  glLineWidth(3.0f);
  ofSetRectAnchor(OF_ANCHOR_CENTER);
  const struct {
    const char* name;
    bool outlined;
    bool smooth;
  } rows[] = {{"filled", false, false}, {"outlined", true, false}, {"outlined and smoothed", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.outlined ? ofSetOutlined() : ofSetFilled();
    row.smooth ? ofSmoothOn() : ofSmoothOff();
    // Taken after the mode setters, so that ofDrawRect is the one call between the two snapshots.
    const Snapshot before = snapshot();
    ofDrawRect(250, 250, 60, 40);
    expectSame(before, snapshot());
  }
}

}  // namespace
