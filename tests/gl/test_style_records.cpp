// Circle table, winding rule and whole-style operations, against a real GL
// context: what the setters leave in the working values, in the mirror
// (activeStyle) and in OpenGL.
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "graphics/drawing_state_internal.h"
#include "graphics/style_records_internal.h"
#include "support/gl_window.h"

namespace {

using Table = std::array<float, 2 * OF_MAX_CIRCLE_SEGMENTS>;

constexpr double kTwoPi = 6.283185307179586;
constexpr float kSentinel = 7.25f;  // no unit-circle coordinate can be this

easel::StyleRecordsState& records() { return easel::styleRecordsState(); }
easel::DrawingState& drawing() { return easel::drawingState(); }

Table tableNow() {
  Table copy;
  for (int i = 0; i < 2 * OF_MAX_CIRCLE_SEGMENTS; ++i) copy[i] = records().circleTable[i];
  return copy;
}

void fillTable(float value) {
  for (float& v : records().circleTable) v = value;
}

float stepFor(int segments) { return static_cast<float>(kTwoPi / segments); }

// The table as it must be built: the angle summed in 32-bit floats, cos and
// sin taken in double on that float angle.
std::vector<float> accumulatedReference(int segments, float step) {
  std::vector<float> pairs(2 * segments);
  float angle = 0.0f;
  for (int i = 0; i < segments; ++i) {
    pairs[2 * i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    pairs[2 * i + 1] = static_cast<float>(std::sin(static_cast<double>(angle)));
    angle = angle + step;
  }
  return pairs;
}

// Exact, pair by pair; reports the first few mismatches with their index.
void expectTableHolds(const std::vector<float>& reference) {
  int reported = 0;
  for (size_t i = 0; i < reference.size() && reported < 5; ++i) {
    if (records().circleTable[i] != reference[i]) {
      ADD_FAILURE() << "float " << i << " (pair " << i / 2 << "): table " << records().circleTable[i]
                    << ", expected " << reference[i];
      ++reported;
    }
  }
}

// Everything a test writes to standard output (fd 1) while `action` runs.
template <class Action>
std::string stdoutOf(Action action) {
  std::fflush(stdout);
  std::FILE* sink = std::tmpfile();
  if (sink == nullptr) {
    ADD_FAILURE() << "tmpfile failed";
    return {};
  }
  const int saved = dup(1);
  dup2(fileno(sink), 1);
  action();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  std::rewind(sink);
  for (int c = std::fgetc(sink); c != EOF; c = std::fgetc(sink)) text.push_back(static_cast<char>(c));
  std::fclose(sink);
  return text;
}

std::array<float, 4> glColorNow() {
  std::array<float, 4> rgba{};
  glGetFloatv(GL_CURRENT_COLOR, rgba.data());
  return rgba;
}

float glLineWidthNow() {
  float width = 0.0f;
  glGetFloatv(GL_LINE_WIDTH, &width);
  return width;
}

// Equal, with NaN equal to NaN: a record may carry NaN channels.
bool sameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void expectStyleEq(const ofStyle& actual, const ofStyle& expected) {
  EXPECT_PRED2(sameFloat, actual.drawColor.r, expected.drawColor.r);
  EXPECT_PRED2(sameFloat, actual.drawColor.g, expected.drawColor.g);
  EXPECT_PRED2(sameFloat, actual.drawColor.b, expected.drawColor.b);
  EXPECT_PRED2(sameFloat, actual.drawColor.a, expected.drawColor.a);
  EXPECT_EQ(actual.windingRule, expected.windingRule);
  EXPECT_EQ(actual.rectAnchor, expected.rectAnchor);
  EXPECT_EQ(actual.filled, expected.filled);
  EXPECT_EQ(actual.alphaMix, expected.alphaMix);
  EXPECT_EQ(actual.smoothOutlines, expected.smoothOutlines);
  EXPECT_EQ(actual.circleSegments, expected.circleSegments);
  EXPECT_PRED2(sameFloat, actual.strokeWidth, expected.strokeWidth);
}

// The working values and OpenGL agree with the record, as after applying it.
void expectStateMatches(const ofStyle& style) {
  expectStyleEq(ofCaptureStyle(), style);
  const std::array<float, 4> color = glColorNow();
  EXPECT_FLOAT_EQ(color[0], style.drawColor.r / 255.0f);
  EXPECT_FLOAT_EQ(color[1], style.drawColor.g / 255.0f);
  EXPECT_FLOAT_EQ(color[2], style.drawColor.b / 255.0f);
  EXPECT_FLOAT_EQ(color[3], style.drawColor.a / 255.0f);
  EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, style.alphaMix);
  EXPECT_EQ(glLineWidthNow(), style.strokeWidth);
  EXPECT_EQ(drawing().fillMode(), style.filled ? OF_SHAPE_FILLED : OF_SHAPE_OUTLINED);
  EXPECT_EQ(drawing().rectAnchor(), style.rectAnchor);
  EXPECT_EQ(drawing().smoothOutlines(), style.smoothOutlines);
  // Before any table the mirror's 20 has no table behind it.
  EXPECT_EQ(records().circleTableSize, records().circleTableReady ? style.circleSegments : 0);
}

const std::string kPolyModeError = "OF_ERROR:  error in ofSetPolyMode\n";

// ctest gives every test its own process; resetting to the state right after
// the window opened keeps the tests independent when the binary runs whole.
class StyleRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    records() = easel::StyleRecordsState{};
    drawing() = easel::DrawingState{};
    ofApplyDrawingDefaults();
    ofSetStrokeWidth(1.0f);
    ofSetLogThreshold(OF_WARNING);
  }
};

// ---- Circle table ------------------------------------------------------------

TEST_F(StyleRecords, IgnoredCountsChangeNothingAtAll) {
  const int ignored[] = {1, 0, -3, INT_MIN};

  // Before any table: still unbuilt, and the mirror keeps its 20.
  fillTable(kSentinel);
  for (int segments : ignored) {
    SCOPED_TRACE("no table yet, segments " + std::to_string(segments));
    ofSetCircleSegments(segments);
    EXPECT_FALSE(records().circleTableReady);
    EXPECT_EQ(records().circleTableSize, 0);
    EXPECT_EQ(drawing().activeStyle.circleSegments, 20);
    for (float v : records().circleTable) ASSERT_EQ(v, kSentinel);
  }

  // With a table: neither the table nor the mirror is written (the mirror is
  // set apart from the size so that copying the size would show).
  ofSetCircleSegments(12);
  fillTable(kSentinel);
  drawing().activeStyle.circleSegments = 77;
  for (int segments : ignored) {
    SCOPED_TRACE("12-segment table, segments " + std::to_string(segments));
    ofSetCircleSegments(segments);
    EXPECT_TRUE(records().circleTableReady);
    EXPECT_EQ(records().circleTableSize, 12);
    EXPECT_EQ(drawing().activeStyle.circleSegments, 77);
    for (float v : records().circleTable) ASSERT_EQ(v, kSentinel);
  }
}

TEST_F(StyleRecords, AcceptedCountsBuildTheClampedTable) {
  struct Row {
    int asked;
    int built;
  };
  const Row rows[] = {{2, 2},       {3, 3},       {22, 22},     {1000, 1000},   {1023, 1023},
                      {1024, 1024}, {1025, 1024}, {2000, 1024}, {INT_MAX, 1024}};
  for (const Row& row : rows) {
    SCOPED_TRACE("segments " + std::to_string(row.asked));
    // Start from another count and a table full of sentinels, so a build that
    // did not happen, or wrote too far, shows.
    ofSetCircleSegments(row.built == 5 ? 6 : 5);
    fillTable(kSentinel);

    ofSetCircleSegments(row.asked);

    EXPECT_TRUE(records().circleTableReady);
    EXPECT_EQ(records().circleTableSize, row.built);
    EXPECT_EQ(drawing().activeStyle.circleSegments, row.built);
    EXPECT_EQ(ofCaptureStyle().circleSegments, row.built);
    expectTableHolds(accumulatedReference(row.built, stepFor(row.built)));
    for (int i = 2 * row.built; i < 2 * OF_MAX_CIRCLE_SEGMENTS; ++i) {
      ASSERT_EQ(records().circleTable[i], kSentinel) << "float " << i << " beyond the table was written";
    }
  }
}

TEST_F(StyleRecords, FirstCountEqualToTheStartMirrorStillBuilds) {
  // The mirror reads 20 before any table exists; the comparison is with the
  // table's size (0), so asking for 20 must build.
  ofSetCircleSegments(20);
  EXPECT_TRUE(records().circleTableReady);
  EXPECT_EQ(records().circleTableSize, 20);
  expectTableHolds(accumulatedReference(20, stepFor(20)));
}

TEST_F(StyleRecords, AskingForTheCurrentCountRebuildsNothing) {
  ofSetCircleSegments(36);
  records().circleTable[0] = kSentinel;
  records().circleTable[2 * 35 + 1] = kSentinel;

  ofSetCircleSegments(36);
  EXPECT_EQ(records().circleTable[0], kSentinel);
  EXPECT_EQ(records().circleTable[2 * 35 + 1], kSentinel);

  ofStyle same = ofCaptureStyle();
  ofApplyStyle(same);
  EXPECT_EQ(records().circleTable[0], kSentinel) << "ofApplyStyle rebuilt an unchanged count";

  // A different count does overwrite them: the sentinels above would have shown a rebuild.
  ofSetCircleSegments(37);
  EXPECT_EQ(records().circleTable[0], 1.0f);

  // A request that clamps to the current size counts as the same.
  ofSetCircleSegments(1024);
  records().circleTable[0] = kSentinel;
  ofSetCircleSegments(5000);
  EXPECT_EQ(records().circleTable[0], kSentinel);
}

TEST_F(StyleRecords, FourSegmentsAreTheQuarterPoints) {
  ofSetCircleSegments(4);
  const float expected[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("pair " + std::to_string(i));
    EXPECT_NEAR(records().circleTable[2 * i], expected[i][0], 2 * FLT_EPSILON);
    EXPECT_NEAR(records().circleTable[2 * i + 1], expected[i][1], 2 * FLT_EPSILON);
  }
}

TEST_F(StyleRecords, AngleIsAccumulatedInFloatsNotMultiplied) {
  const int n = 1000;
  const float step = stepFor(n);
  ofSetCircleSegments(n);
  expectTableHolds(accumulatedReference(n, step));

  // The other two ways of getting the angle give other tables, so the exact
  // comparison above does tell them apart.
  int differFromFloatProduct = 0;
  int differFromDoubleProduct = 0;
  for (int i = 0; i < n; ++i) {
    const float floatProduct = static_cast<float>(i) * step;
    const double doubleProduct = static_cast<double>(i) * static_cast<double>(step);
    if (records().circleTable[2 * i] != static_cast<float>(std::cos(static_cast<double>(floatProduct))))
      ++differFromFloatProduct;
    if (records().circleTable[2 * i] != static_cast<float>(std::cos(doubleProduct))) ++differFromDoubleProduct;
  }
  EXPECT_GT(differFromFloatProduct, 0);
  EXPECT_GT(differFromDoubleProduct, 0);
}

TEST_F(StyleRecords, SmallerTableKeepsThePairsBeyondIt) {
  ofSetCircleSegments(1024);
  const Table large = tableNow();
  ofSetCircleSegments(8);
  expectTableHolds(accumulatedReference(8, stepFor(8)));
  for (int i = 2 * 8; i < 2 * OF_MAX_CIRCLE_SEGMENTS; ++i) {
    ASSERT_EQ(records().circleTable[i], large[i]) << "float " << i;
  }
}

TEST_F(StyleRecords, EnsureBuildsTheDefaultTableOnlyWhenNoneIsReady) {
  EXPECT_EQ(ofCaptureStyle().circleSegments, 20);
  EXPECT_FALSE(records().circleTableReady);

  ofEnsureCircleTable();
  EXPECT_EQ(ofCaptureStyle().circleSegments, 22);
  EXPECT_TRUE(records().circleTableReady);
  EXPECT_EQ(records().circleTableSize, 22);
  EXPECT_EQ(stepFor(22), 0.28559932f);
  expectTableHolds(accumulatedReference(22, 0.28559932f));

  records().circleTable[0] = kSentinel;
  ofEnsureCircleTable();
  EXPECT_EQ(records().circleTable[0], kSentinel) << "a ready table was rebuilt";
}

TEST_F(StyleRecords, EnsureLeavesAnExistingTableAlone) {
  ofSetCircleSegments(8);
  ofEnsureCircleTable();
  EXPECT_EQ(records().circleTableSize, 8);
  EXPECT_EQ(ofCaptureStyle().circleSegments, 8);
  expectTableHolds(accumulatedReference(8, stepFor(8)));
}

// ---- Winding rule ------------------------------------------------------------

TEST_F(StyleRecords, TheFiveWindingRulesAreAcceptedSilently) {
  struct Row {
    int ours;
    GLenum glu;
  };
  // Each row differs from the one before; ODD, the start value, comes last.
  const Row rows[] = {{OF_POLY_WINDING_NONZERO, GLU_TESS_WINDING_NONZERO},
                      {OF_POLY_WINDING_POSITIVE, GLU_TESS_WINDING_POSITIVE},
                      {OF_POLY_WINDING_NEGATIVE, GLU_TESS_WINDING_NEGATIVE},
                      {OF_POLY_WINDING_ABS_GEQ_TWO, GLU_TESS_WINDING_ABS_GEQ_TWO},
                      {OF_POLY_WINDING_ODD, GLU_TESS_WINDING_ODD}};
  for (const Row& row : rows) {
    SCOPED_TRACE("rule " + std::to_string(row.ours));
    EXPECT_EQ(row.ours, static_cast<int>(row.glu)) << "constant differs from the tessellator's";
    EXPECT_EQ(stdoutOf([&] { ofSetPolyMode(row.ours); }), "");
    EXPECT_EQ(ofCaptureStyle().windingRule, row.ours);
  }
}

TEST_F(StyleRecords, OtherWindingRulesAreLoggedAndLeaveTheRule) {
  const int rejected[] = {7, 0, -1, 100129, 100135, INT_MIN, INT_MAX};
  ofSetPolyMode(OF_POLY_WINDING_POSITIVE);
  for (int rule : rejected) {
    SCOPED_TRACE("rule " + std::to_string(rule));
    EXPECT_EQ(stdoutOf([&] { ofSetPolyMode(rule); }), kPolyModeError);
    EXPECT_EQ(ofCaptureStyle().windingRule, OF_POLY_WINDING_POSITIVE);
  }
}

TEST_F(StyleRecords, RejectedWindingRuleIsSilentAboveTheErrorThreshold) {
  ofSetLogThreshold(OF_FATAL_ERROR);
  EXPECT_EQ(stdoutOf([] { ofSetPolyMode(7); }), "");
  EXPECT_EQ(ofCaptureStyle().windingRule, OF_POLY_WINDING_ODD);
  ofSetLogThreshold(OF_WARNING);
}

// ---- Save and restore --------------------------------------------------------

// A style unlike that of every other index, in all eight fields.
ofStyle distinctStyle(int i) {
  ofStyle style;
  style.drawColor = ofColor(static_cast<float>(i), static_cast<float>(2 * i), static_cast<float>(255 - i),
                            static_cast<float>(100 + i));
  style.windingRule = OF_POLY_WINDING_ODD + i % 5;
  style.rectAnchor = i % 2;
  style.filled = i % 2 == 0;
  style.alphaMix = i % 2 == 1;
  style.smoothOutlines = i % 3 == 0;
  style.circleSegments = 2 + i;
  style.strokeWidth = static_cast<float>(i);
  return style;
}

TEST_F(StyleRecords, ThirtyThreeSavesKeepTheNewestThirtyTwo) {
  for (int i = 1; i <= 33; ++i) {
    ofApplyStyle(distinctStyle(i));
    ofSaveStyle();
  }
  EXPECT_EQ(records().savedCount, OF_MAX_SAVED_STYLES);
  ofApplyStyle(distinctStyle(40));

  for (int restore = 1; restore <= 32; ++restore) {
    const int expected = 34 - restore;  // 33rd save first, down to the 2nd
    SCOPED_TRACE("restore " + std::to_string(restore) + " brings back save " + std::to_string(expected));
    ofRestoreStyle();
    expectStateMatches(distinctStyle(expected));
  }

  // The 1st save was dropped: the 33rd restore finds nothing and changes nothing.
  ofApplyStyle(distinctStyle(41));
  ofRestoreStyle();
  expectStateMatches(distinctStyle(41));
  EXPECT_EQ(records().savedCount, 0);
}

TEST_F(StyleRecords, SavedStyleIsACopyAndRestoreOnEmptyDoesNothing) {
  ofRestoreStyle();
  expectStateMatches(ofStyle());

  ofApplyStyle(distinctStyle(4));
  ofSaveStyle();
  ofApplyStyle(distinctStyle(9));  // must not reach the saved copy
  ofRestoreStyle();
  expectStateMatches(distinctStyle(4));
  ofRestoreStyle();
  expectStateMatches(distinctStyle(4));
}

// ---- Apply -------------------------------------------------------------------

TEST_F(StyleRecords, ApplyRestoresACapturedStyleEverywhere) {
  ofSetDrawColor(10, 20, 30, 40);
  ofSetCircleSegments(48);
  ofSetStrokeWidth(3.5f);
  ofSetRectAnchor(OF_ANCHOR_CENTER);
  ofSetPolyMode(OF_POLY_WINDING_NEGATIVE);
  ofSetOutlined();
  ofSmoothOn();
  ofEnableAlphaMix();
  const ofStyle captured = ofCaptureStyle();

  ofSetDrawColor(200, 100, 50);
  ofSetCircleSegments(6);
  ofSetStrokeWidth(1.0f);
  ofSetRectAnchor(OF_ANCHOR_CORNER);
  ofSetPolyMode(OF_POLY_WINDING_ODD);
  ofSetFilled();
  ofSmoothOff();
  ofDisableAlphaMix();
  glBlendFunc(GL_ONE, GL_ZERO);

  ofApplyStyle(captured);
  expectStateMatches(captured);
  expectTableHolds(accumulatedReference(48, stepFor(48)));
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

  // And back the other way: blending off, filled, no smoothing, corner anchor.
  ofStyle plain = distinctStyle(2);
  ofApplyStyle(plain);
  expectStateMatches(plain);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(StyleRecords, ApplyTruncatesColourChannelsTowardZero) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* name;
    float channel;
    int expected;
  };
  // Non-finite and out-of-range channels land where the integer setter's
  // clamp would put them, without an undefined float-to-int conversion.
  const Row rows[] = {{"127.9", 127.9f, 127},
                      {"0.999", 0.999f, 0},
                      {"254.99", 254.99f, 254},
                      {"255.9", 255.9f, 255},
                      {"-0.5", -0.5f, 0},
                      {"-3.7", -3.7f, 0},
                      {"300", 300.0f, 255},
                      {"2^31", 2147483648.0f, 255},
                      {"-1e30", -1e30f, 0},
                      {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
                      {"+inf", inf, 255},
                      {"-inf", -inf, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ofSetDrawColor(77, 77, 77, 77);
    ofStyle style = ofCaptureStyle();
    style.drawColor = ofColor(row.channel, row.channel, row.channel, row.channel);
    ofApplyStyle(style);
    const ofColor& mirror = drawing().activeStyle.drawColor;
    EXPECT_EQ(mirror.r, static_cast<float>(row.expected));
    EXPECT_EQ(mirror.g, static_cast<float>(row.expected));
    EXPECT_EQ(mirror.b, static_cast<float>(row.expected));
    EXPECT_EQ(mirror.a, static_cast<float>(row.expected));
    const float fraction = static_cast<float>(row.expected / 255.0);
    for (float component : glColorNow()) EXPECT_EQ(component, fraction);
  }
}

TEST_F(StyleRecords, ApplyKeepsEachChannelInItsPlace) {
  ofStyle style = ofCaptureStyle();
  style.drawColor = ofColor(10.2f, 20.7f, 30.5f, 40.9f);
  ofApplyStyle(style);
  const ofColor& mirror = drawing().activeStyle.drawColor;
  EXPECT_EQ(mirror.r, 10.0f);
  EXPECT_EQ(mirror.g, 20.0f);
  EXPECT_EQ(mirror.b, 30.0f);
  EXPECT_EQ(mirror.a, 40.0f);
  const std::array<float, 4> color = glColorNow();
  EXPECT_EQ(color[0], static_cast<float>(10 / 255.0));
  EXPECT_EQ(color[1], static_cast<float>(20 / 255.0));
  EXPECT_EQ(color[2], static_cast<float>(30 / 255.0));
  EXPECT_EQ(color[3], static_cast<float>(40 / 255.0));
}

TEST_F(StyleRecords, ApplyKeepsPreviousValuesWhereASetterRejects) {
  ofSetCircleSegments(12);
  ofSetRectAnchor(OF_ANCHOR_CENTER);
  ofSetPolyMode(OF_POLY_WINDING_POSITIVE);
  const Table before = tableNow();

  ofStyle style = ofCaptureStyle();
  style.circleSegments = 0;
  style.rectAnchor = 5;
  style.windingRule = 7;
  style.strokeWidth = 2.0f;  // an accepted field alongside, to show the apply ran
  const ofStyle passed = style;

  EXPECT_EQ(stdoutOf([&] { ofApplyStyle(style); }), kPolyModeError);

  expectStyleEq(style, passed);  // the record itself is untouched
  EXPECT_EQ(tableNow(), before);
  EXPECT_EQ(records().circleTableSize, 12);
  EXPECT_EQ(drawing().activeStyle.circleSegments, 12);
  EXPECT_EQ(drawing().rectAnchor(), OF_ANCHOR_CENTER);
  EXPECT_EQ(drawing().activeStyle.rectAnchor, OF_ANCHOR_CENTER);
  EXPECT_EQ(drawing().activeStyle.windingRule, OF_POLY_WINDING_POSITIVE);
  EXPECT_EQ(drawing().activeStyle.strokeWidth, 2.0f);
  EXPECT_EQ(glLineWidthNow(), 2.0f);
}

TEST_F(StyleRecords, ApplyLeavesTheRecordItWasGiven) {
  ofStyle style = distinctStyle(7);
  style.drawColor = ofColor(127.9f, std::nanf(""), 1e30f, -4.5f);
  style.circleSegments = 5000;
  const ofStyle passed = style;
  ofApplyStyle(style);
  expectStyleEq(style, passed);
  EXPECT_TRUE(std::isnan(style.drawColor.g));
  EXPECT_EQ(ofCaptureStyle().circleSegments, 1024);
}

}  // namespace
