// The worst values each argument type can carry, through the public API:
// NaN, both infinities, the largest floats, INT_MIN and INT_MAX. Each call
// must end in the result its operation documents (a clamp, an ignore, or the
// IEEE result of the documented arithmetic), and leave a context that still
// draws: every row ends by drawing a plain square and reading it back.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <array>
#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <thread>

#include "frame/glut_window_internal.h"
#include "frame/platform.h"
#include "graphics/drawing_state_internal.h"
#include "graphics/style_records_internal.h"
#include "support/gl_window.h"

namespace {

namespace fake = easel::platform::testing;
using easel_test::backPixel;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = FLT_MAX;

// Returns the live state by reference, so tests also write through it: the target rate rows set
// tickMillis and frameOwed directly.
easel::GlutWindowState& window() { return easel::glutWindowState(); }
// The kit's own record of the current style. Tests compare it with what GL reports, since the two
// can differ when GL rejects a value.
const ofStyle& mirror() { return easel::drawingState().activeStyle; }

// Equal, with NaN equal to NaN (and, as ==, -0 equal to 0).
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// For queries that return a single integer. A name GL does not accept leaves the value at 0 and
// raises an error for a later glGetError.
GLint glInt(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// GL_CURRENT_COLOR writes four floats, red to alpha, as fractions rather than as 0 to 255.
std::array<float, 4> glColourNow() {
  std::array<float, 4> c{};
  glGetFloatv(GL_CURRENT_COLOR, c.data());
  return c;
}

// Empties GL's error state and returns the first error found. One glGetError call reports and
// clears one flag, and more than one may be set, so the loop goes on until GL_NO_ERROR; otherwise
// a leftover would be blamed on the next check.
GLenum drainGlErrors() {
  GLenum first = glGetError();
  while (glGetError() != GL_NO_ERROR) {
  }
  return first;
}

// Runs the call with stdout redirected and returns what it printed. The parameter is a plain
// function pointer, so a lambda passed here cannot capture, and its input has to come from a
// global.
std::string stdoutOf(void (*call)()) {
  ::testing::internal::CaptureStdout();
  call();
  // Text still held in the C library's buffer has to reach the redirected stream before the
  // capture is read.
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// Whatever the row did, the context must still draw a plain red square where
// it is asked to, with balanced attribute pushes and no error left behind.
void expectStillDraws() {
  EXPECT_EQ(glInt(GL_ATTRIB_STACK_DEPTH), 0) << "an attribute push without its pop";
  // Buffer, viewport, projection and clear colour are set anew, so the pixels below show whether
  // the context can still draw and not merely what the row left set.
  glDrawBuffer(GL_BACK);
  glViewport(0, 0, ofWindowWidth(), ofWindowHeight());
  ofApplyPixelProjection();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ofDisableAlphaMix();
  ofSmoothOff();
  ofSetFilled();
  // The anchor matters for the pixels read below. From its corner the square covers 100 to 120, so
  // 110 is inside and 130 outside; centred on (100, 100), as setPreviousStyle would leave it, it
  // would end at 110.
  ofSetRectAnchor(OF_ANCHOR_CORNER);
  ofSetDrawColor(255, 0, 0);
  ofDrawRect(100.0f, 100.0f, 20.0f, 20.0f);
  glFinish();
  EXPECT_EQ(backPixel(110, 110), (std::array<int, 4>{255, 0, 0, 255})) << "the square is missing";
  EXPECT_EQ(backPixel(130, 110), (std::array<int, 4>{0, 0, 0, 255})) << "something beyond the square";
  // Nothing has drained the errors since the row ran, so one it left behind fails here too. A row
  // that expects an error must drain it before calling this function.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Common ground for the rows that touch the window: each starts from the drawing defaults, a
// stroke of 1 and the pixel projection.
class BadArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    easel_test::startFromDrawingDefaults();
    ofSetStrokeWidth(1.0f);
    ofApplyPixelProjection();
    // Errors left by an earlier test, or raised by the set-up itself, must not count against this
    // row.
    drainGlErrors();
  }
  // Runs even when an ASSERT has ended the test early, so a fake clock does not carry over into
  // the next test.
  void TearDown() override { fake::useRealClock(); }
};

// ---- Rectangle: every float argument -----------------------------------------

struct RectRow {
  const char* name;
  int anchor;
  // The arguments as passed to ofDrawRect; the anchor decides whether x and y mean a corner or the
  // centre.
  float x, y, w, h;
  float corners[4];  // x1, y1, x2, y2 as IEEE arithmetic gives them
};
// GoogleTest finds this by its name and prints the row's name in messages; without it the row
// would be dumped as raw bytes.
void PrintTo(const RectRow& row, std::ostream* out) { *out << row.name; }

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadRectangle : public BadArguments, public ::testing::WithParamInterface<RectRow> {};

// Draws the rectangle in three modes and reads back the coordinates handed to GL. Pixels could not
// do this: they do not tell a NaN corner from an infinite one.
TEST_P(BadRectangle, CornersAreTheIeeeResultsAndEveryModeDraws) {
  const RectRow row = GetParam();
  const float x1 = row.corners[0], y1 = row.corners[1], x2 = row.corners[2], y2 = row.corners[3];
  // Four x, y pairs going round the rectangle: (x1, y1), (x2, y1), (x2, y2), (x1, y2). A change of
  // vertex order in ofDrawRect has to be matched here.
  const float expected[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
  struct Mode {
    const char* name;
    bool outlined, smoothed;
  };
  const Mode modes[] = {{"filled", false, false}, {"outlined", true, false}, {"outlined, smoothed", true, true}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    ofSetRectAnchor(row.anchor);
    if (mode.outlined) {
      ofSetOutlined();
    } else {
      ofSetFilled();
    }
    if (mode.smoothed) {
      ofSmoothOn();
    } else {
      ofSmoothOff();
    }

    ofDrawRect(row.x, row.y, row.w, row.h);
    glFinish();

    // GL returns the client address last given as the vertex array. The test relies on ofDrawRect
    // leaving that pointer set, and on its memory outliving the call and holding eight tightly
    // packed floats.
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    ASSERT_NE(pointer, nullptr);
    float vertices[8];
    std::memcpy(vertices, pointer, sizeof vertices);
    for (int i = 0; i < 8; ++i) {
      // Uses same() because a plain == would fail on each NaN corner that is expected. Index i
      // maps to vertex i / 2 + 1, even for x and odd for y, so i = 5 is vertex 3's y.
      EXPECT_TRUE(same(vertices[i], expected[i]))
          << "vertex " << i / 2 + 1 << (i % 2 == 0 ? " x " : " y ") << vertices[i] << ", expected " << expected[i];
    }
    // Checked inside the loop, so that the trace names the mode that raised the error or left a
    // push open.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(glInt(GL_ATTRIB_STACK_DEPTH), 0);
  }
  expectStillDraws();
}

// Corner rows expect x + w: -inf + inf is NaN, the largest float doubled is inf, and 1e30 - 1e30
// is 0. Centre rows expect x - w / 2 and x + w / 2, with the size halved before it is added: a
// size of kMax around 0 stays finite at half of kMax each way, while around kMax the far side
// overflows to inf.
INSTANTIATE_TEST_SUITE_P(
    Extremes, BadRectangle,
    ::testing::Values(
        RectRow{"cornerNaNx", OF_ANCHOR_CORNER, kNaN, 5, 10, 10, {kNaN, 5, kNaN, 15}},
        RectRow{"cornerNaNh", OF_ANCHOR_CORNER, 5, 5, 10, kNaN, {5, 5, 15, kNaN}},
        RectRow{"cornerInfiniteSize", OF_ANCHOR_CORNER, 0, 0, kInf, kInf, {0, 0, kInf, kInf}},
        RectRow{"cornerMinusInfiniteAtPlusInfinite", OF_ANCHOR_CORNER, -kInf, 0, kInf, -kInf,
                {-kInf, 0, kNaN, -kInf}},
        RectRow{"cornerLargestOverflows", OF_ANCHOR_CORNER, kMax, -kMax, kMax, -kMax, {kMax, -kMax, kInf, -kInf}},
        RectRow{"cornerHugeCancels", OF_ANCHOR_CORNER, 1e30f, -1e30f, -1e30f, 1e30f, {1e30f, -1e30f, 0, 0}},
        RectRow{"centreNaNw", OF_ANCHOR_CENTER, 50, 50, kNaN, 10, {kNaN, 45, kNaN, 55}},
        RectRow{"centreInfiniteSize", OF_ANCHOR_CENTER, 0, 0, kInf, -kInf, {-kInf, kInf, kInf, -kInf}},
        RectRow{"centreLargestSizeStaysFinite", OF_ANCHOR_CENTER, 0, 0, kMax, kMax,
                {-kMax * 0.5f, -kMax * 0.5f, kMax * 0.5f, kMax * 0.5f}},
        RectRow{"centreLargestBoth", OF_ANCHOR_CENTER, kMax, -kMax, kMax, kMax,
                {kMax * 0.5f, -kInf, kInf, -kMax * 0.5f}},
        RectRow{"centreMinusInfinitePoint", OF_ANCHOR_CENTER, -kInf, kInf, kInf, 1, {-kInf, kInf, kNaN, kInf}}),
    [](const ::testing::TestParamInfo<RectRow>& info) { return std::string(info.param.name); });

// ---- Line width ------------------------------------------------------------------

struct WidthRow {
  const char* name;
  float width;
  bool rejectedByGl;  // GL keeps its width and raises GL_INVALID_VALUE
};
void PrintTo(const WidthRow& row, std::ostream* out) { *out << row.name; }

class BadStrokeWidth : public BadArguments, public ::testing::WithParamInterface<WidthRow> {};

// Follows one width to two places, the kit's record and GL's own state, which part company when GL
// rejects it.
TEST_P(BadStrokeWidth, IsRecordedAsGivenAndOutlinesStillDraw) {
  const WidthRow row = GetParam();
  // A known width that GL accepts, so that a rejected value shows as GL still holding 2.
  ofSetStrokeWidth(2.0f);
  drainGlErrors();

  ofSetStrokeWidth(row.width);

  EXPECT_TRUE(same(mirror().strokeWidth, row.width)) << mirror().strokeWidth;
  // same() takes -0 and 0 as equal, so the sign is compared separately; the minusZero row depends
  // on it.
  EXPECT_EQ(std::signbit(mirror().strokeWidth), std::signbit(row.width));
  // Also clears the expected error, so the check after the two outlines sees only what drawing
  // raised.
  EXPECT_EQ(drainGlErrors(), static_cast<GLenum>(row.rejectedByGl ? GL_INVALID_VALUE : GL_NO_ERROR));
  GLfloat glWidth = 0.0f;
  glGetFloatv(GL_LINE_WIDTH, &glWidth);
  // The width reaches GL unexamined: GL either takes it as it is or keeps its own.
  EXPECT_TRUE(same(glWidth, row.rejectedByGl ? 2.0f : row.width)) << glWidth;

  // Lines drawn at that width, plain and smoothed.
  ofSetOutlined();
  // The half-pixel offsets run the lines through pixel centres.
  ofDrawRect(50.5f, 50.5f, 100.0f, 100.0f);
  ofSmoothOn();
  ofDrawRect(60.5f, 60.5f, 80.0f, 80.0f);
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ofSetStrokeWidth(1.0f);
  expectStillDraws();
}

// GL raises GL_INVALID_VALUE for a width of zero or less. That takes in -0, but not NaN, for which
// the comparison is false, nor the smallest denormal, which is still above zero.
INSTANTIATE_TEST_SUITE_P(
    Extremes, BadStrokeWidth,
    ::testing::Values(WidthRow{"NaN", kNaN, false}, WidthRow{"plusInfinity", kInf, false},
                      WidthRow{"minusInfinity", -kInf, true}, WidthRow{"largest", kMax, false},
                      WidthRow{"mostNegative", -kMax, true}, WidthRow{"minusOne", -1.0f, true},
                      WidthRow{"minusZero", -0.0f, true}, WidthRow{"smallestDenormal", FLT_TRUE_MIN, false}),
    [](const ::testing::TestParamInfo<WidthRow>& info) { return std::string(info.param.name); });

// ---- Random range -------------------------------------------------------------

// What every draw of a row may give. Results stay in [low, high) even where a
// step overflows the float range; only 0 x infinity (a draw of 0 over an
// infinite range) and a -inf low end, whose every sum is NaN, leave it.
enum class Outcome { BoundWithoutDrawing, AlwaysNaN, InsideOrNaN, Inside };

struct RandomRow {
  const char* name;
  // The bounds in the order they are passed; some rows give the higher one first.
  float a, b;
  Outcome outcome;
};
void PrintTo(const RandomRow& row, std::ostream* out) { *out << row.name; }

// Uses no drawing fixture, because these rows touch only the random generator.
class BadRandomRange : public ::testing::TestWithParam<RandomRow> {};

TEST_P(BadRandomRange, EveryDrawGivesWhatTheRangeAllows) {
  const RandomRow row = GetParam();
  // fmin and fmax skip a NaN operand, so for the pair (NaN, 1) low and high are both 1. The
  // AlwaysNaN rows do not look at them.
  const float low = std::fmin(row.a, row.b);
  const float high = std::fmax(row.a, row.b);
  // Seeding twice with the same value rewinds the generator, so firstUnit is known while the loop
  // still starts from the first draw.
  ofSeedRandomWith(31337);
  const float firstUnit = ofRandomUnit();
  ofSeedRandomWith(31337);
  int inside = 0;
  for (int i = 0; i < 2000; ++i) {
    const float v = ofRandomRange(row.a, row.b);
    // False for a NaN result, since comparisons with NaN are false; that is why InsideOrNaN has to
    // allow NaN separately.
    const bool in = v >= low && v < high;
    inside += in ? 1 : 0;
    switch (row.outcome) {
      case Outcome::BoundWithoutDrawing: ASSERT_EQ(v, row.a) << "draw " << i; break;
      case Outcome::AlwaysNaN: ASSERT_TRUE(std::isnan(v)) << "draw " << i << " gave " << v; break;
      case Outcome::InsideOrNaN: ASSERT_TRUE(in || std::isnan(v)) << "draw " << i << " gave " << v; break;
      case Outcome::Inside: ASSERT_TRUE(in) << "draw " << i << " gave " << v; break;
    }
  }
  if (row.outcome == Outcome::BoundWithoutDrawing) {
    // Had any of the 2000 calls taken a number from the generator, the next unit would not be
    // expected to equal the first one after seeding.
    EXPECT_EQ(ofRandomUnit(), firstUnit) << "equal bounds moved the generator";
  }
  if (row.outcome == Outcome::InsideOrNaN) {
    // Only a draw of 0 (one in 32768) gives NaN.
    EXPECT_GT(inside, 1900);
  }
}

// Equal infinities must return the bound, because inf - inf would give NaN. From -kMax to kMax the
// span itself overflows to infinity, so a draw of 0 gives NaN there too. For 0 to 3e38 the span is
// finite, and each result has to lie inside.
INSTANTIATE_TEST_SUITE_P(
    Extremes, BadRandomRange,
    ::testing::Values(RandomRow{"NaNLow", kNaN, 1.0f, Outcome::AlwaysNaN},
                      RandomRow{"NaNHigh", 1.0f, kNaN, Outcome::AlwaysNaN},
                      RandomRow{"NaNBoth", kNaN, kNaN, Outcome::AlwaysNaN},
                      RandomRow{"plusInfinityBoth", kInf, kInf, Outcome::BoundWithoutDrawing},
                      RandomRow{"minusInfinityBoth", -kInf, -kInf, Outcome::BoundWithoutDrawing},
                      RandomRow{"largestBoth", kMax, kMax, Outcome::BoundWithoutDrawing},
                      RandomRow{"zeroToPlusInfinity", 0.0f, kInf, Outcome::InsideOrNaN},
                      RandomRow{"plusInfinityToZero", kInf, 0.0f, Outcome::InsideOrNaN},
                      RandomRow{"minusInfinityToZero", -kInf, 0.0f, Outcome::AlwaysNaN},
                      RandomRow{"infinityToInfinity", -kInf, kInf, Outcome::AlwaysNaN},
                      RandomRow{"wholeFloatRange", -kMax, kMax, Outcome::InsideOrNaN},
                      RandomRow{"productOverflows", 0.0f, 3e38f, Outcome::Inside},
                      RandomRow{"hugeButFinite", 1e30f, -1e30f, Outcome::Inside},
                      RandomRow{"negativeOnly", -5.0f, -1e9f, Outcome::Inside}),
    [](const ::testing::TestParamInfo<RandomRow>& info) { return std::string(info.param.name); });

// ---- Target rate and the idle tick ---------------------------------------------

struct RateRow {
  // One extreme rate, and the pacing state and sleeps it must lead to.
  const char* name;
  void (*set)();
  int period;        // periodMillis afterwards
  float estimate;    // fpsEstimate afterwards (NaN: NaN)
  int sleepPerTick;  // what each idle tick sleeps, or -1 for no sleep at all
};
void PrintTo(const RateRow& row, std::ostream* out) { *out << row.name; }

class BadTargetRate : public BadArguments, public ::testing::WithParamInterface<RateRow> {};

// Runs on a fake clock that moves forward by the length of each sleep, so a period of many days is
// tested at once and the sleeps can be counted.
TEST_P(BadTargetRate, GivesADefinedPeriodAndTheIdleTickSleepsWithoutOverflow) {
  const RateRow row = GetParam();
  fake::useFakeClock(1000);
  ofRestartClock();
  easel::glut::displayPass();  // pacing starts once a frame is drawn
  // Makes the last tick now, so the first idle tick measures no elapsed time and its sleep is the
  // whole period.
  window().run.tickMillis = ofMillisSinceStart();

  row.set();

  EXPECT_TRUE(window().run.pacingOn);
  EXPECT_EQ(window().run.periodMillis, row.period);
  // The estimate takes the value of the target as soon as it is set, before any further frame has
  // been measured.
  EXPECT_TRUE(same(ofGetFpsEstimate(), row.estimate)) << ofGetFpsEstimate();

  // Three ticks, the clock wrapping past 2^32 on the way for the longest period.
  const int sleepsBefore = fake::sleepCount();
  // For a period of 2147483647, a clock at 1000 would reach 4294968294 after two sleeps, which in
  // 32 bits wraps to 998. The third tick must still sleep the whole period.
  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    window().run.frameOwed = false;  // as the display pass between two ticks leaves it
    easel::glut::idleTick();
    if (row.sleepPerTick < 0) {
      EXPECT_EQ(fake::sleepCount(), sleepsBefore);
    } else {
      // A sleep of 0 still counts as a sleep, which is what separates the rows expecting 0 from
      // those expecting -1.
      EXPECT_EQ(fake::sleepCount(), sleepsBefore + tick + 1);
      EXPECT_EQ(fake::lastSleepMillis(), row.sleepPerTick);
    }
  }
  fake::useRealClock();
  expectStillDraws();
}

// The period is 1000 / rate cut to a whole number: 1000 / 2147483647 gives 0 and 1000 / -1 gives
// -1000, and a negative period means no sleep. NaN must give 0 by an explicit rule, as converting
// NaN to int is undefined in C++. INT_MAX appears as 2147483648 in the estimate because float
// cannot hold 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Extremes, BadTargetRate,
    ::testing::Values(
        RateRow{"intMax", [] { ofSetTargetRate(INT_MAX); }, 0, 2147483648.0f, 0},
        RateRow{"intMin", [] { ofSetTargetRate(INT_MIN); }, 0, -2147483648.0f, 0},
        RateRow{"minusOne", [] { ofSetTargetRate(-1); }, -1000, -1.0f, -1},
        RateRow{"NaN", [] { easel_test::glWindow().setTargetRate(kNaN); }, 0, kNaN, 0},
        RateRow{"plusInfinity", [] { easel_test::glWindow().setTargetRate(kInf); }, 0, kInf, 0},
        RateRow{"minusInfinity", [] { easel_test::glWindow().setTargetRate(-kInf); }, 0, -kInf, 0},
        RateRow{"largest", [] { easel_test::glWindow().setTargetRate(kMax); }, 0, kMax, 0},
        // 1000 / rate beyond the int range saturates: a period of about 24.9
        // days, slept whole every tick, the wrapping clock notwithstanding.
        RateRow{"smallestDenormal", [] { easel_test::glWindow().setTargetRate(FLT_TRUE_MIN); }, INT_MAX,
                FLT_TRUE_MIN, INT_MAX},
        RateRow{"smallestNegative", [] { easel_test::glWindow().setTargetRate(-FLT_TRUE_MIN); }, INT_MIN,
                -FLT_TRUE_MIN, -1}),
    [](const ::testing::TestParamInfo<RateRow>& info) { return std::string(info.param.name); });

// ---- Whole styles: each field at its worst ----------------------------------

// The state a bad record is applied over: every rejectable field set apart
// from the defaults, so that "kept" shows.
void setPreviousStyle() {
  // The checks repeat these values, 30 segments, centre anchor, nonzero winding and a width of 2,
  // so a change here has to be made in the rows as well.
  ofSetCircleSegments(30);
  ofSetRectAnchor(OF_ANCHOR_CENTER);
  ofSetPolyMode(OF_POLY_WINDING_NONZERO);
  ofSetStrokeWidth(2.0f);
  ofSetDrawColor(77, 77, 77, 77);
}

struct StyleRow {
  const char* name;
  // Puts the bad value into a copy of the previous style, leaving the other fields as they were.
  void (*spoil)(ofStyle&);
  // Runs after the apply and looks only at the spoiled field.
  void (*check)();
  bool logged;          // " error in ofSetPolyMode" is written
  bool glRejectsWidth;  // glLineWidth raises GL_INVALID_VALUE
};
void PrintTo(const StyleRow& row, std::ostream* out) { *out << row.name; }

class BadStyleField : public BadArguments, public ::testing::WithParamInterface<StyleRow> {};

ofStyle spoiledStyle;  // the record a row's apply reads (stdoutOf takes a plain function)

TEST_P(BadStyleField, EndsWhereItsSetterPutsIt) {
  const StyleRow row = GetParam();
  setPreviousStyle();
  drainGlErrors();
  // Captured anew for each row, so one row's bad field cannot reach the next through the global.
  spoiledStyle = ofCaptureStyle();
  spoiledStyle.filled = false;  // an accepted field alongside, to show the apply ran through
  row.spoil(spoiledStyle);

  const std::string out = stdoutOf([] { ofApplyStyle(spoiledStyle); });

  // Compares the whole output, so a row that should be silent fails on any message at all.
  EXPECT_EQ(out, row.logged ? "OF_ERROR:  error in ofSetPolyMode\n" : "");
  EXPECT_EQ(drainGlErrors(), static_cast<GLenum>(row.glRejectsWidth ? GL_INVALID_VALUE : GL_NO_ERROR));
  EXPECT_FALSE(mirror().filled);
  row.check();
  expectStillDraws();
}

// Takes channels from 0 to 255 and checks the kit's record as well as GL's current colour. The GL
// comparison is exact, so it depends on the kit's fractions being the very floats that dividing by
// 255.0f gives.
void expectColour(float r, float g, float b, float a) {
  EXPECT_EQ(mirror().drawColor.r, r);
  EXPECT_EQ(mirror().drawColor.g, g);
  EXPECT_EQ(mirror().drawColor.b, b);
  EXPECT_EQ(mirror().drawColor.a, a);
  const std::array<float, 4> gl = glColourNow();
  EXPECT_EQ(gl, (std::array<float, 4>{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}));
}

void expectWidth(float width) { EXPECT_TRUE(same(mirror().strokeWidth, width)) << mirror().strokeWidth; }

// What happens depends on the field. Colours are clamped, with NaN becoming 0. Too many segments
// are cut to the maximum, while INT_MIN keeps the old 30. An unknown anchor or winding rule keeps
// the old one, and only the winding rule logs an error. The width is recorded as given, whatever
// GL does with it.
INSTANTIATE_TEST_SUITE_P(
    Extremes, BadStyleField,
    ::testing::Values(
        StyleRow{"colourNonFinite",
                 [](ofStyle& s) { s.drawColor = ofColor(kNaN, kInf, -kInf, kNaN); },
                 [] { expectColour(0, 255, 0, 0); }, false, false},
        StyleRow{"colourLargest",
                 [](ofStyle& s) { s.drawColor = ofColor(kMax, -kMax, 1e10f, -1e10f); },
                 [] { expectColour(255, 0, 255, 0); }, false, false},
        StyleRow{"segmentsIntMin", [](ofStyle& s) { s.circleSegments = INT_MIN; },
                 [] {
                   // The table size and the recorded count are held separately and must agree
                   // after a rejected value.
                   EXPECT_EQ(easel::styleRecordsState().circleTableSize, 30);
                   EXPECT_EQ(mirror().circleSegments, 30);
                 },
                 false, false},
        StyleRow{"segmentsIntMax", [](ofStyle& s) { s.circleSegments = INT_MAX; },
                 [] {
                   EXPECT_EQ(easel::styleRecordsState().circleTableSize, OF_MAX_CIRCLE_SEGMENTS);
                   EXPECT_EQ(mirror().circleSegments, OF_MAX_CIRCLE_SEGMENTS);
                 },
                 false, false},
        StyleRow{"widthNaN", [](ofStyle& s) { s.strokeWidth = kNaN; }, [] { expectWidth(kNaN); }, false, false},
        StyleRow{"widthPlusInfinity", [](ofStyle& s) { s.strokeWidth = kInf; }, [] { expectWidth(kInf); }, false,
                 false},
        StyleRow{"widthMinusInfinity", [](ofStyle& s) { s.strokeWidth = -kInf; },
                 [] {
                   // The record and GL differ here: the record holds -inf, while GL keeps the 2
                   // from setPreviousStyle.
                   expectWidth(-kInf);
                   GLfloat width = 0.0f;
                   glGetFloatv(GL_LINE_WIDTH, &width);
                   EXPECT_EQ(width, 2.0f);
                 },
                 false, true},
        StyleRow{"anchorIntMin", [](ofStyle& s) { s.rectAnchor = INT_MIN; },
                 [] {
                   EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CENTER);
                   EXPECT_EQ(mirror().rectAnchor, OF_ANCHOR_CENTER);
                 },
                 false, false},
        StyleRow{"anchorIntMax", [](ofStyle& s) { s.rectAnchor = INT_MAX; },
                 [] {
                   EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CENTER);
                   EXPECT_EQ(mirror().rectAnchor, OF_ANCHOR_CENTER);
                 },
                 false, false},
        StyleRow{"windingIntMin", [](ofStyle& s) { s.windingRule = INT_MIN; },
                 [] {
                   EXPECT_EQ(mirror().windingRule, OF_POLY_WINDING_NONZERO);
                 },
                 true, false},
        StyleRow{"windingIntMax", [](ofStyle& s) { s.windingRule = INT_MAX; },
                 [] {
                   EXPECT_EQ(mirror().windingRule, OF_POLY_WINDING_NONZERO);
                 },
                 true, false}),
    [](const ::testing::TestParamInfo<StyleRow>& info) { return std::string(info.param.name); });

// ---- Integer arguments at INT_MIN and INT_MAX -----------------------------------

struct IntRow {
  const char* name;
  void (*call)();
  void (*check)();
};
void PrintTo(const IntRow& row, std::ostream* out) { *out << row.name; }

class BadIntArgument : public BadArguments, public ::testing::WithParamInterface<IntRow> {};

TEST_P(BadIntArgument, EndsInItsDocumentedResult) {
  const IntRow row = GetParam();
  // Gives the anchor and segment rows something other than the defaults to keep, so that an
  // ignored value can be told from a reset.
  setPreviousStyle();
  drainGlErrors();
  row.call();
  row.check();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  expectStillDraws();
}

// With auto-clear off the background clears at once; GL clamps what the kit
// stores unclamped, so the cleared pixel shows where the fraction landed.
void expectBackground(float fraction, int shown) {
  // The expected fraction is divided in double and then narrowed, and the comparison is exact.
  // INT_MAX / 255.0 is about 8421504.498 and narrows to 8421504; dividing in float would first
  // round INT_MAX up to 2147483648 and end at 8421505.
  const float* rgba = ofGetBackgroundRgba();
  EXPECT_EQ(rgba[0], fraction);
  EXPECT_EQ(rgba[1], fraction);
  EXPECT_EQ(rgba[2], fraction);
  EXPECT_EQ(rgba[3], 1.0f);
  EXPECT_EQ(backPixel(250, 250), (std::array<int, 4>{shown, shown, shown, 255}));
  // The background rows turned auto-clear off in their call, so it is turned on again here.
  ofSetAutoClear(true);
}

// The hex rows show that the low 24 bits make the colour: INT_MIN is 0x80000000 and gives black,
// INT_MAX is 0x7FFFFFFF and gives white, as does -1. Alpha is 255 in all three.
INSTANTIATE_TEST_SUITE_P(
    Extremes, BadIntArgument,
    ::testing::Values(
        IntRow{"hexIntMin", [] { ofSetDrawColorHex(INT_MIN); }, [] { expectColour(0, 0, 0, 255); }},
        IntRow{"hexIntMax", [] { ofSetDrawColorHex(INT_MAX); }, [] { expectColour(255, 255, 255, 255); }},
        IntRow{"hexMinusOne", [] { ofSetDrawColorHex(-1); }, [] { expectColour(255, 255, 255, 255); }},
        IntRow{"backgroundIntMax",
               [] {
                 ofSetAutoClear(false);
                 ofSetBackground(INT_MAX, INT_MAX, INT_MAX);
               },
               [] { expectBackground(static_cast<float>(INT_MAX / 255.0), 255); }},
        IntRow{"backgroundIntMin",
               [] {
                 ofSetAutoClear(false);
                 ofSetBackground(INT_MIN, INT_MIN, INT_MIN);
               },
               [] { expectBackground(static_cast<float>(INT_MIN / 255.0), 0); }},
        IntRow{"anchorIntMin", [] { ofSetRectAnchor(INT_MIN); },
               [] { EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CENTER); }},
        IntRow{"anchorIntMax", [] { ofSetRectAnchor(INT_MAX); },
               [] { EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CENTER); }},
        IntRow{"segmentsIntMin", [] { ofSetCircleSegments(INT_MIN); },
               [] { EXPECT_EQ(easel::styleRecordsState().circleTableSize, 30); }},
        IntRow{"segmentsIntMax", [] { ofSetCircleSegments(INT_MAX); },
               [] { EXPECT_EQ(easel::styleRecordsState().circleTableSize, OF_MAX_CIRCLE_SEGMENTS); }},
        // A negative pause returns at once: the stepped clock does not move,
        // and the real clock's pause is called too, which would hang here.
        IntRow{"pauseNegative",
               [] {
                 fake::useFakeClock(5000);
                 ofPauseMillis(INT_MIN);
                 ofPauseMillis(-1);
               },
               [] {
                 EXPECT_EQ(easel::platform::nowMillis(), 5000u);
                 // Both negative pauses reach the platform's sleep and are counted, even though
                 // the time stays at 5000.
                 EXPECT_EQ(fake::sleepCount(), 2);
                 fake::useRealClock();
                 ofPauseMillis(INT_MIN);
                 ofPauseMillis(-1);
               }},
        IntRow{"pauseIntMax",
               [] {
                 fake::useFakeClock(5000);
                 ofPauseMillis(INT_MAX);
               },
               [] {
                 // 5000 + 2147483647 is 2147488647, too large for int but not for unsigned, hence
                 // the cast before adding.
                 EXPECT_EQ(easel::platform::nowMillis(), 5000u + static_cast<unsigned>(INT_MAX));
                 EXPECT_EQ(fake::lastSleepMillis(), INT_MAX);
                 fake::useRealClock();
               }}),
    [](const ::testing::TestParamInfo<IntRow>& info) { return std::string(info.param.name); });

// ---- Window size and position ----------------------------------------------------

using easel_test::installCallbacksKeepingStatus;
using easel_test::pumpUntil;

// The longest side a window may have along an axis, 0 for width and 1 for height: GL's viewport
// limit or 32767, whichever is smaller. A limit of 16384 gives 16384, and one of 65536 gives
// 32767.
int longestSide(int axis) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  return dims[axis] < 32767 ? dims[axis] : 32767;
}

struct SizeRow {
  const char* name;
  int width, height;
  int gotWidth, gotHeight;  // -1: the longest side GL draws along that axis
};
void PrintTo(const SizeRow& row, std::ostream* out) { *out << row.name; }

class BadWindowSize : public BadArguments, public ::testing::WithParamInterface<SizeRow> {};

// Checks the clamp twice: in the size recorded right after the call, and in the size the window
// really takes once events have been pumped.
TEST_P(BadWindowSize, IsClampedToADrawableSizeAndCarriedOut) {
  const SizeRow row = GetParam();
  installCallbacksKeepingStatus();
  // The limit depends on the driver, so -1 stands in the row until the test body can ask the GL
  // context.
  const int wantWidth = row.gotWidth < 0 ? longestSide(0) : row.gotWidth;
  const int wantHeight = row.gotHeight < 0 ? longestSide(1) : row.gotHeight;

  ofResizeWindowTo(row.width, row.height);

  EXPECT_EQ(window().fullScreen.windowedWidth, wantWidth) << "the size leaving full screen restores";
  EXPECT_EQ(window().fullScreen.windowedHeight, wantHeight);
  EXPECT_TRUE(pumpUntil([&] { return ofWindowWidth() == wantWidth && ofWindowHeight() == wantHeight; }))
      << "the window is " << ofWindowWidth() << "x" << ofWindowHeight();
  // GLUT's own figures are compared as well, so the kit's size cannot merely repeat the request.
  EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), wantWidth);
  EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), wantHeight);

  // Returns to the usual size before drawing, and waits for it, so that the resize does not arrive
  // during a later test.
  ofResizeWindowTo(easel_test::kWindowSize, easel_test::kWindowSize);
  ASSERT_TRUE(pumpUntil([] { return ofWindowWidth() == 500 && ofWindowHeight() == 500; }));
  expectStillDraws();
}

// A window of the longest side on both axes would cost gigabytes of buffers,
// so the rows that reach it do so along one axis only.
INSTANTIATE_TEST_SUITE_P(
    Extremes, BadWindowSize,
    ::testing::Values(SizeRow{"zero", 0, 0, 1, 1}, SizeRow{"minusFive", -5, -5, 1, 1},
                      SizeRow{"intMin", INT_MIN, INT_MIN, 1, 1}, SizeRow{"intMaxWide", INT_MAX, 300, -1, 300},
                      SizeRow{"intMaxTall", 300, INT_MAX, 300, -1}, SizeRow{"pastXWide", 40000, 200, -1, 200},
                      SizeRow{"mixed", INT_MIN, 40, 1, 40}),
    [](const ::testing::TestParamInfo<SizeRow>& info) { return std::string(info.param.name); });

TEST_F(BadArguments, IntMaxSizeOnBothAxesIsClampedBeforeItReachesGlut) {
  installCallbacksKeepingStatus();
  // No events are pumped between this call and the next resize, which is what keeps the huge
  // window from being created.
  ofResizeWindowTo(INT_MAX, INT_MAX);
  EXPECT_EQ(window().fullScreen.windowedWidth, longestSide(0));
  EXPECT_EQ(window().fullScreen.windowedHeight, longestSide(1));
  // Replaced before GLUT carries it out: only the recorded size is in question.
  ofResizeWindowTo(320, 240);
  // Waiting for 320 x 240 shows that the later request won and leaves no resize pending.
  ASSERT_TRUE(pumpUntil([] { return ofWindowWidth() == 320 && ofWindowHeight() == 240; }));
}

struct PlaceRow {
  const char* name;
  int x, y;
  int gotX, gotY;
};
void PrintTo(const PlaceRow& row, std::ostream* out) { *out << row.name; }

class BadWindowPosition : public BadArguments, public ::testing::WithParamInterface<PlaceRow> {};

// Positions must stop at the ends of the signed 16-bit range. Cut down to 16 bits instead, 40000
// would become 40000 - 65536 = -25536 and put the window on the opposite side.
TEST_P(BadWindowPosition, IsClampedToWhatXCarriesInsteadOfWrapping) {
  const PlaceRow row = GetParam();
  installCallbacksKeepingStatus();

  ofPlaceWindowAt(row.x, row.y);

  // The move is asynchronous, so the test pumps events until the kit reports the clamped place.
  EXPECT_TRUE(pumpUntil([&] { return ofWindowLeft() == row.gotX && ofWindowTop() == row.gotY; }))
      << "the window is at " << ofWindowLeft() << "," << ofWindowTop();
  // Brings the window back from the far edge before the drawing check, and waits until it has
  // arrived.
  ofPlaceWindowAt(100, 80);
  ASSERT_TRUE(pumpUntil([] { return ofWindowLeft() == 100 && ofWindowTop() == 80; }));
  expectStillDraws();
}

// The edges row holds the outermost values that fit, which must pass through unchanged; the other
// rows lie beyond them on both axes.
INSTANTIATE_TEST_SUITE_P(
    Extremes, BadWindowPosition,
    ::testing::Values(PlaceRow{"intMinIntMax", INT_MIN, INT_MAX, -32768, 32767},
                      PlaceRow{"intMaxIntMin", INT_MAX, INT_MIN, 32767, -32768},
                      PlaceRow{"pastSixteenBits", 40000, -40000, 32767, -32768},
                      PlaceRow{"edges", -32768, 32767, -32768, 32767}),
    [](const ::testing::TestParamInfo<PlaceRow>& info) { return std::string(info.param.name); });

}  // namespace
