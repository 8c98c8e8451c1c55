// The followers sketch inside a real window: its easing, the colours and
// places of its squares as OpenGL received them, and what its setup leaves.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "frame/glut_window_internal.h"
#include "frame/platform.h"
#include "graphics/drawing_state_internal.h"
#include "sketch/followers.h"
#include "support/gl_window.h"

namespace {

using easel_test::backPixel;
using Pixel = std::array<int, 4>;

constexpr int kGrey = 30;  // the sketch's background channel
// Indexed like pointsOf: pointA, pointB, pointC. The slower the follower, the lower its alpha.
const std::array<int, 3> kAlphas = {250, 150, 90};

// What the display pass does before the application draws, minus the swap, so
// that the back buffer can be read afterwards.
void beginFrame() {
  // The background must be set before this is called, because the clear colour is read from it
  // here. Its channels are fractions: 30 is stored as 30/255. Cleared pixels read back with alpha
  // 255.
  glViewport(0, 0, ofWindowWidth(), ofWindowHeight());
  const float* bg = ofGetBackgroundRgba();
  glClearColor(bg[0], bg[1], bg[2], bg[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ofApplyPixelProjection();
}

// The first colour draws of a seeded sequence, before the sketch truncates them.
std::vector<float> seededDraws(int seed, int count) {
  // This seeds and advances the same generator that the sketch draws from, so a test must seed
  // again before painting to get the same sequence.
  ofSeedRandomWith(seed);
  std::vector<float> draws;
  for (int i = 0; i < count; ++i) draws.push_back(ofRandomRange(0.0f, 250.0f));
  return draws;
}

// Squares placed so that none touches another.
void placeApart(followerTrio& trio) {
  // The centres are 150 pixels apart on both axes and each square reaches 10 pixels from its
  // centre, so a pixel read at a centre belongs to one square alone.
  trio.pointA = ofPoint(100.0f, 100.0f);
  trio.pointB = ofPoint(250.0f, 250.0f);
  trio.pointC = ofPoint(400.0f, 400.0f);
}

// Returns copies, so an array taken before a step keeps the old positions while the trio moves on.
std::array<ofPoint, 3> pointsOf(const followerTrio& trio) { return {trio.pointA, trio.pointB, trio.pointC}; }

std::string describe(const Pixel& p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

}  // namespace

TEST(FollowerTrio, StartsAtTheOriginWithItsThreeRates) {
  const followerTrio trio;
  EXPECT_EQ(trio.rateA, 0.5f);
  EXPECT_EQ(trio.rateB, 0.1f);
  EXPECT_EQ(trio.rateC, 0.05f);
  for (const ofPoint& p : pointsOf(trio)) {
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
  }
  // The zero pointer position matters: the first update, which runs before any mouse event, eases
  // toward it.
  const testApp app;
  EXPECT_EQ(app.mouseX, 0);
  EXPECT_EQ(app.mouseY, 0);
}

TEST(SketchApp, SetupPlacesTheFastestAndUpdatesFollowThePointer) {
  testApp app;
  app.setup();
  EXPECT_EQ(app.follower.pointA.x, 100.0f);
  EXPECT_EQ(app.follower.pointA.y, 50.0f);
  EXPECT_EQ(app.follower.pointA.z, 0.0f);
  EXPECT_EQ(app.follower.pointB.x, 0.0f);
  EXPECT_EQ(app.follower.pointC.y, 0.0f);

  // The frame's one update before the main loop, pointer still at (0, 0).
  app.update();
  EXPECT_EQ(app.follower.pointA.x, 50.0f);
  EXPECT_EQ(app.follower.pointA.y, 25.0f);
  for (const ofPoint& p : {app.follower.pointB, app.follower.pointC}) {
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
  }

  // Different x and y, so that a swapped axis shows.
  app.mouseX = 300;
  app.mouseY = 200;
  app.update();
  // Rates 0.1 and 0.05 have no exact float form, hence the tolerant comparison from here on.
  EXPECT_FLOAT_EQ(app.follower.pointA.x, 175.0f);
  EXPECT_FLOAT_EQ(app.follower.pointA.y, 112.5f);
  EXPECT_FLOAT_EQ(app.follower.pointB.x, 30.0f);
  EXPECT_FLOAT_EQ(app.follower.pointB.y, 20.0f);
  EXPECT_FLOAT_EQ(app.follower.pointC.x, 15.0f);
  EXPECT_FLOAT_EQ(app.follower.pointC.y, 10.0f);
}

TEST(FollowerTrio, EasesGeometricallyWithoutOvershoot) {
  struct Row {
    const char* name;
    std::array<ofPoint, 3> start;
    float targetX, targetY;
    int steps;
  };
  const ofPoint origin;
  const std::vector<Row> rows = {
      {"one step toward (250, 250)", {origin, origin, origin}, 250.0f, 250.0f, 1},
      {"twenty steps toward (250, 250)", {origin, origin, origin}, 250.0f, 250.0f, 20},
      {"negative target from scattered points",
       {ofPoint(100.0f, 50.0f), ofPoint(10.0f, -5.0f), ofPoint(-300.0f, 400.0f)}, -120.0f, -40.0f, 7},
      {"far target", {origin, ofPoint(3.0f, 4.0f), origin}, 1.0e6f, -3.0e5f, 50},
      {"resting on the target", {ofPoint(250.0f, 250.0f), ofPoint(250.0f, 250.0f), ofPoint(250.0f, 250.0f)},
       250.0f, 250.0f, 30},
  };
  // Kept in double, so that the expected end position is worked out apart from the float
  // arithmetic under test.
  const std::array<double, 3> nominalRates = {0.5, 0.1, 0.05};

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    followerTrio trio;
    trio.pointA = row.start[0];
    trio.pointB = row.start[1];
    trio.pointC = row.start[2];
    for (int step = 1; step <= row.steps; ++step) {
      const std::array<ofPoint, 3> before = pointsOf(trio);
      trio.easeToward(row.targetX, row.targetY);
      const std::array<ofPoint, 3> after = pointsOf(trio);
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("point " + std::string(1, static_cast<char>('A' + i)) + " step " + std::to_string(step));
        // Each coordinate stays between where it was and the target.
        EXPECT_LE(std::fabs(row.targetX - after[i].x), std::fabs(row.targetX - before[i].x));
        EXPECT_LE(std::fabs(row.targetY - after[i].y), std::fabs(row.targetY - before[i].y));
        // The product of the move and the remaining distance is negative if a point moves away
        // from the target. Zero is allowed for a point already resting on it.
        EXPECT_GE((after[i].x - before[i].x) * (row.targetX - before[i].x), 0.0f);
        EXPECT_GE((after[i].y - before[i].y) * (row.targetY - before[i].y), 0.0f);
        EXPECT_EQ(after[i].z, 0.0f);
      }
    }
    const std::array<ofPoint, 3> end = pointsOf(trio);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("point " + std::string(1, static_cast<char>('A' + i)));
      // n steps leave (1 - rate)^n of the starting distance.
      const double left = std::pow(1.0 - nominalRates[i], row.steps);
      const double wantX = row.targetX + (row.start[i].x - row.targetX) * left;
      const double wantY = row.targetY + (row.start[i].y - row.targetY) * left;
      // Float error grows with the size of the coordinates, so the tolerance scales with target
      // plus start. The floor of 1 keeps it above zero when both are at the origin.
      const double scale = std::fmax(1.0, std::fmax(std::fabs(row.targetX), std::fabs(row.targetY)) +
                                              std::fmax(std::fabs(row.start[i].x), std::fabs(row.start[i].y)));
      // Each step may add its own rounding, hence the factor for the steps. One step from the
      // origin toward 250 allows about 4 * 1.19e-7 * 250 = 0.00012.
      const double tolerance = 4.0 * row.steps * FLT_EPSILON * scale;
      EXPECT_NEAR(end[i].x, wantX, tolerance);
      EXPECT_NEAR(end[i].y, wantY, tolerance);
    }
  }
}

TEST(FollowerPaint, NineDrawsBlueGreenRedForEachSquareInTurn) {
  for (const int seed : {1, 7, 4242, 987654321}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Nine draws colour the squares; the tenth is what the generator must give next if painting
    // used exactly nine.
    const std::vector<float> draws = seededDraws(seed, 10);

    ofDisableAlphaMix();
    ofSetBackground(kGrey, kGrey, kGrey);
    // paint must choose its own fill mode and anchor.
    ofSetOutlined();
    ofSetRectAnchor(OF_ANCHOR_CORNER);
    beginFrame();

    // Setup is not called here, since it turns alpha mixing on and the pixels would no longer hold
    // the raw colour and alpha.
    testApp app;
    placeApart(app.follower);
    // Computing the reference moved the generator on, so the seed is set again right before the
    // draw.
    ofSeedRandomWith(seed);
    app.draw();
    // The generator has moved exactly nine draws on.
    EXPECT_EQ(ofRandomRange(0.0f, 250.0f), draws[9]);

    const std::array<ofPoint, 3> points = pointsOf(app.follower);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("square " + std::string(1, static_cast<char>('A' + i)));
      // Each square takes three draws in the order blue, green, red, so red is the third. For
      // square B that is draws[5], draws[4] and draws[3], each truncated to a whole number.
      const Pixel want = {static_cast<int>(draws[3 * i + 2]), static_cast<int>(draws[3 * i + 1]),
                          static_cast<int>(draws[3 * i]), kAlphas[i]};
      const Pixel got = backPixel(static_cast<int>(points[i].x), static_cast<int>(points[i].y));
      EXPECT_EQ(got, want) << "got " << describe(got) << " want " << describe(want);
    }
    EXPECT_EQ(easel::drawingState().fillMode(), OF_SHAPE_FILLED);
    EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CENTER);
  }
}

// All three squares share one centre and blending is off, so the pixel keeps the colour painted
// last: pointC's, made from draws 6 to 8 with alpha 90.
TEST(FollowerPaint, SlowestIsDrawnLastAndLiesOnTop) {
  const std::vector<float> draws = seededDraws(99, 9);
  ofDisableAlphaMix();
  ofSetBackground(kGrey, kGrey, kGrey);
  beginFrame();
  followerTrio trio;
  trio.pointA = trio.pointB = trio.pointC = ofPoint(250.0f, 250.0f);
  ofSeedRandomWith(99);
  trio.paint();
  const Pixel want = {static_cast<int>(draws[8]), static_cast<int>(draws[7]), static_cast<int>(draws[6]), 90};
  EXPECT_EQ(backPixel(250, 250), want);
}

TEST(FollowerPaint, ChannelNeverReaches250) {
  // A range of 32768 turns a draw into itself, so this finds a seed whose
  // first draw is the largest the generator can give.
  int seed = 0;
  // The search starts at 1, which leaves 0 free to mean that no seed was found, and it stops at
  // the first match.
  for (int s = 1; s < 20000000 && seed == 0; ++s) {
    ofSeedRandomWith(s);
    if (ofRandomRange(0.0f, 32768.0f) == 32767.0f) seed = s;
  }
  ASSERT_NE(seed, 0) << "no seed with a largest first draw";
  SCOPED_TRACE("seed " + std::to_string(seed));

  ofDisableAlphaMix();
  ofSetBackground(kGrey, kGrey, kGrey);
  beginFrame();
  followerTrio trio;
  placeApart(trio);
  ofSeedRandomWith(seed);
  // The largest draw is 32767/32768 of the range: 250 * 32767 / 32768 is about 249.99, which
  // truncates to 249.
  trio.paint();
  // The first draw is pointA's blue.
  EXPECT_EQ(backPixel(100, 100)[2], 249);
}

TEST(FollowerPaint, SquaresAreTwentyPixelsCentredOnThePoints) {
  ofDisableAlphaMix();
  ofSetBackground(kGrey, kGrey, kGrey);
  beginFrame();
  followerTrio trio;
  trio.pointA = ofPoint(100.0f, 60.0f);
  trio.pointB = ofPoint(260.0f, 300.0f);
  trio.pointC = ofPoint(420.0f, 140.0f);
  ofSeedRandomWith(5);
  trio.paint();

  // With blending off the alpha byte tells a square's pixel from the
  // background (255) whatever its random colour.
  const std::array<ofPoint, 3> points = pointsOf(trio);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("square " + std::string(1, static_cast<char>('A' + i)));
    const int cx = static_cast<int>(points[i].x), cy = static_cast<int>(points[i].y);
    int wrong = 0;
    // The scan covers the 20 by 20 square and a ring one pixel wide around it. For a centre at 100
    // the square is pixels 90 to 109, and the ring adds 89 and 110, so a square one pixel too
    // large or shifted shows.
    for (int y = cy - 11; y <= cy + 10; ++y) {
      for (int x = cx - 11; x <= cx + 10; ++x) {
        const bool inside = x >= cx - 10 && x <= cx + 9 && y >= cy - 10 && y <= cy + 9;
        const Pixel p = backPixel(x, y);
        const bool ok = inside ? p[3] == kAlphas[i] : p == Pixel{kGrey, kGrey, kGrey, 255};
        // Each wrong pixel is counted, but the first five alone are printed, to keep a failure
        // readable.
        if (!ok && wrong++ < 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << describe(p);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SketchApp, SetupMixesAlphaOverDarkGrey) {
  // Start from the opposite of what setup sets.
  ofDisableAlphaMix();
  // With blending off, these factors and a light background, none of the values checked below can
  // be left over from before setup.
  glBlendFunc(GL_ONE, GL_ZERO);
  ofSetBackground(200, 200, 200);

  testApp app;
  app.setup();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(easel::drawingState().activeStyle.alphaMix);

  const float* bg = ofGetBackgroundRgba();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bg[i], 30.0f / 255.0f);
  EXPECT_EQ(bg[3], 1.0f);
  beginFrame();
  EXPECT_EQ(backPixel(250, 250), (Pixel{30, 30, 30, 255}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(SketchApp, SwapSyncRequestIsSilentWithoutSwapControl) {
  // The probe itself makes a swap request; the test goes on only where the answer is that swap
  // control is missing.
  if (easel::platform::setSwapInterval(1) != easel::platform::SwapControl::Missing) {
    GTEST_SKIP() << "this display lists a swap-control extension";
  }
  // OpenGL can hold more than one error flag, so they are read until none is left; the later check
  // then concerns the swap-sync calls alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  ofEnableAlphaMix();
  ofSetBackground(30, 30, 30);
  // Both states are copied by value. References would follow the live state and the comparisons
  // below would hold whatever changed.
  const easel::DrawingState before = easel::drawingState();
  const easel::GlutWindowState windowBefore = easel::glutWindowState();

  testing::internal::CaptureStdout();
  // On, off and on again, so that both values of the argument must stay silent.
  ofSetSwapSync(true);
  ofSetSwapSync(false);
  ofSetSwapSync(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const easel::DrawingState& after = easel::drawingState();
  EXPECT_EQ(after.fillMode(), before.fillMode());
  EXPECT_EQ(after.rectAnchor(), before.rectAnchor());
  EXPECT_EQ(after.activeStyle.alphaMix, before.activeStyle.alphaMix);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after.backgroundRgba[i], before.backgroundRgba[i]);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(easel::glutWindowState().run.framesDrawn, windowBefore.run.framesDrawn);
  EXPECT_EQ(easel::glutWindowState().run.fpsEstimate, windowBefore.run.fpsEstimate);

  // A swap and a round trip to the server still work: a rejected request
  // would have ended the process through Xlib's error handler by now.
  beginFrame();
  glutSwapBuffers();
  // Waits until the commands have been carried out, which forces the exchange with the server.
  glFinish();
  EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), easel_test::kWindowSize);
}

TEST(SketchApp, TranslucentSquaresAreStraightAlphaOverTheBackground) {
  ofDisableAlphaMix();
  testApp app;
  app.setup();
  // Follows setup because the clear uses the grey that setup chooses. The points are also placed
  // after setup, which would otherwise move pointA.
  beginFrame();
  placeApart(app.follower);
  const std::vector<float> draws = seededDraws(31337, 9);
  ofSeedRandomWith(31337);
  app.draw();

  const std::array<ofPoint, 3> points = pointsOf(app.follower);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("square " + std::string(1, static_cast<char>('A' + i)) + " alpha " + std::to_string(kAlphas[i]));
    const Pixel got = backPixel(static_cast<int>(points[i].x), static_cast<int>(points[i].y));
    const double a = kAlphas[i] / 255.0;
    for (int c = 0; c < 3; ++c) {
      // Channel 0 is red and reads the third draw of the square, channel 2 is blue and reads the
      // first.
      const int channel = static_cast<int>(draws[3 * i + 2 - c]);  // red, green, blue of the drawn b, g, r
      // For example, channel 200 at alpha 90 over grey 30 gives 200 * 90/255 + 30 * 165/255 = 70.6
      // + 19.4 = 90. One unit either way allows for rounding in the framebuffer.
      EXPECT_NEAR(got[c], channel * a + kGrey * (1.0 - a), 1.0) << "channel " << c << " drawn " << channel;
    }
  }
}
