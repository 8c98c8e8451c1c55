// The pixel projection: one unit one pixel on z = 0, origin top-left, y down.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "frame/glut_window_internal.h"
#include "support/gl_window.h"

namespace {

using Matrix = std::array<GLdouble, 16>;  // column-major, as OpenGL returns it

// In column-major order the translation sits in elements 12 to 14, which the tests below index
// directly.
Matrix glMatrix(GLenum which) {
  Matrix m{};
  glGetDoublev(which, m.data());
  return m;
}

// Applies the projection for a drawable of width x height as the display pass
// would see it, restoring the real window's size afterwards.
class Projection : public ::testing::Test {
 protected:
  // Changes only the recorded size, which the projection is computed from; neither the real window
  // nor the viewport is resized. It must run before project, which uses the two matrices saved
  // here.
  void applyFor(int width, int height) {
    easel::glutWindowState().window.clientWidth = width;
    easel::glutWindowState().window.clientHeight = height;
    ofApplyPixelProjection();
    projection = glMatrix(GL_PROJECTION_MATRIX);
    modelview = glMatrix(GL_MODELVIEW_MATRIX);
  }
  void TearDown() override {
    easel::glutWindowState().window.clientWidth = easel_test::kWindowSize;
    easel::glutWindowState().window.clientHeight = easel_test::kWindowSize;
  }

  // Window coordinates (GL's, y upward) of an object point.
  std::array<double, 3> project(double x, double y, double z, int width, int height) const {
    // Built from the caller's size and not queried, because applying the projection does not touch
    // OpenGL's viewport.
    const GLint viewport[4] = {0, 0, width, height};
    std::array<double, 3> out{};
    EXPECT_EQ(gluProject(x, y, z, modelview.data(), projection.data(), viewport, &out[0], &out[1], &out[2]), GL_TRUE);
    return out;
  }

  Matrix projection{};
  Matrix modelview{};
};

// The eye distance is the one at which the height fills 60 degrees: half the height over tan 30°,
// so 250 / 0.57735 = 433.0127 and 384 / 0.57735 = 665.1075. The aspect is width over height.
struct SizeRow {
  const char* name;
  int width, height;
  double eyeDistance, aspect;
};
void PrintTo(const SizeRow& row, std::ostream* out) { *out << row.name; }

class ProjectionSizes : public Projection, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(ProjectionSizes, CornersLandOnWindowCorners) {
  const SizeRow row = GetParam();
  applyFor(row.width, row.height);
  const double w = row.width, h = row.height;

  struct Landing {
    double x, y, windowX, windowY;  // windowY in GL's bottom-up convention
  };
  // The corners and the centre are joined by one uneven point, which would expose swapped or
  // mirrored axes: in a window 500 high, (10, 20) from the top lands at window y 480.
  for (const Landing& p : {Landing{0, 0, 0, h}, Landing{w, h, w, 0}, Landing{w, 0, w, h}, Landing{0, h, 0, 0},
                           Landing{10, 20, 10, h - 20}, Landing{w / 2, h / 2, w / 2, h / 2}}) {
    SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
    const std::array<double, 3> win = project(p.x, p.y, 0.0, row.width, row.height);
    EXPECT_NEAR(win[0], p.windowX, 1e-3);
    EXPECT_NEAR(win[1], p.windowY, 1e-3);
    EXPECT_GT(win[2], 0.0);  // inside the depth range, not clipped
    EXPECT_LT(win[2], 1.0);
  }
}

TEST_P(ProjectionSizes, EyeStandsInFrontOfTheCentre) {
  const SizeRow row = GetParam();
  applyFor(row.width, row.height);
  const Matrix& m = modelview;

  // Looking straight down -z with y flipped: the rotation part is diag(1, -1, 1).
  const Matrix rotationAndFlip = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
  // Covers the first three columns, including their bottom entries, which must be 0 for the matrix
  // to stay affine.
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(m[i], rotationAndFlip[i], 1e-6);
  }
  // With that rotation the eye (object coordinates) is (-m12, m13, -m14).
  EXPECT_NEAR(-m[12], row.width / 2.0, 1e-3);
  // This element is positive because y is flipped: for 500 x 500 the last column starts -250, 250,
  // -433.0127.
  EXPECT_NEAR(m[13], row.height / 2.0, 1e-3);
  EXPECT_NEAR(-m[14], row.eyeDistance, 1e-3);
}

TEST_P(ProjectionSizes, PerspectiveHasSixtyDegreesAndTenfoldPlanes) {
  const SizeRow row = GetParam();
  applyFor(row.width, row.height);
  const Matrix& p = projection;

  // Half of the 60 degree vertical angle is 30 degrees, or pi / 6, which gives about 1.7320508.
  const double focal = 1.0 / std::tan(M_PI / 6.0);
  EXPECT_NEAR(p[5], focal, 1e-6);
  EXPECT_NEAR(p[5] / p[0], row.aspect, 1e-6);
  // Solves the standard perspective matrix for its planes. With p10 = -(f + n) / (f - n) and p14 =
  // -2fn / (f - n), dividing p14 by p10 - 1 leaves n, and by p10 + 1 leaves f. An eye distance of
  // 433.0127 gives about 43.3 and 4330.1.
  const double nearPlane = p[14] / (p[10] - 1.0);
  const double farPlane = p[14] / (p[10] + 1.0);
  EXPECT_NEAR(nearPlane, row.eyeDistance / 10.0, 1e-3);
  // The tolerance is wider because p10 is about -1.02, so adding 1 leaves a small difference that
  // magnifies rounding.
  EXPECT_NEAR(farPlane, row.eyeDistance * 10.0, 1e-1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProjectionSizes,
                         ::testing::Values(SizeRow{"w500h500", 500, 500, 433.0127, 1.0},
                                           SizeRow{"w1024h768", 1024, 768, 665.1075, 1.3333334}),
                         [](const ::testing::TestParamInfo<SizeRow>& info) { return std::string(info.param.name); });

// Starts in another matrix mode and with an unlikely viewport, so neither expectation can hold by
// accident.
TEST_F(Projection, LeavesModelviewCurrentAndViewportAlone) {
  glMatrixMode(GL_TEXTURE);
  glViewport(1, 2, 3, 4);
  applyFor(500, 500);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[1], 2);
  EXPECT_EQ(viewport[2], 3);
  EXPECT_EQ(viewport[3], 4);
}

TEST_F(Projection, EmptyHeightProjectsAsOnePixelHigh) {
  // The one-pixel result is the reference. Without a lower bound, a height of 0 would put a zero
  // in the aspect's divisor and the eye on the drawing plane.
  applyFor(500, 1);
  const Matrix oneHighProjection = projection;
  const Matrix oneHighModelview = modelview;

  for (int height : {0, -3}) {
    SCOPED_TRACE(height);
    applyFor(500, height);
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(i);
      // Checked separately because two equal infinities would pass the comparison below.
      EXPECT_TRUE(std::isfinite(projection[i]));
      EXPECT_TRUE(std::isfinite(modelview[i]));
      EXPECT_EQ(projection[i], oneHighProjection[i]);
      EXPECT_EQ(modelview[i], oneHighModelview[i]);
    }
  }
}

// A one-pixel square drawn through the projection in the real window lights
// exactly the pixel it names, counted from the top-left corner.
TEST_F(Projection, UnitSquareLightsItsPixel) {
  const int size = easel_test::kWindowSize;
  // The viewport is set explicitly, since another test here leaves a tiny one behind.
  glViewport(0, 0, size, size);
  glDrawBuffer(GL_BACK);
  // Blending off keeps the red exact, and the corner anchor makes the given position the square's
  // top-left pixel.
  ofDisableAlphaMix();
  ofSetFilled();
  ofSetRectAnchor(OF_ANCHOR_CORNER);

  for (const std::array<int, 2> at : {std::array<int, 2>{10, 20}, {0, 0}, {size - 1, size - 1}, {250, 3}}) {
    SCOPED_TRACE(testing::Message() << "(" << at[0] << ", " << at[1] << ")");
    // Clearing in each round keeps an earlier square from being taken for a lit neighbour.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    applyFor(size, size);
    ofSetDrawColor(255, 0, 0);
    ofDrawRect(static_cast<float>(at[0]), static_cast<float>(at[1]), 1.0f, 1.0f);

    EXPECT_EQ(easel_test::backPixel(at[0], at[1]), (std::array<int, 4>{255, 0, 0, 255}));
    // A square shifted or grown by a pixel along either axis would light one of these four.
    for (const std::array<int, 2> step : {std::array<int, 2>{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      const int x = at[0] + step[0], y = at[1] + step[1];
      // Pixels outside the window cannot be read: for (0, 0) that leaves the right and lower
      // neighbours.
      if (x < 0 || y < 0 || x >= size || y >= size) continue;
      SCOPED_TRACE(testing::Message() << "neighbour (" << x << ", " << y << ")");
      EXPECT_EQ(easel_test::backPixel(x, y), (std::array<int, 4>{0, 0, 0, 255}));
    }
  }
}

}  // namespace
