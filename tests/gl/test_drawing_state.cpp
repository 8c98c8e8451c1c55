// The drawing state as OpenGL sees it and as its mirror records it.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <ostream>
#include <string>

#include "graphics/drawing_state_internal.h"
#include "support/gl_window.h"

namespace {

// Returns a reference, so scrambleColour can write into the same state that the setters change and
// the tests then read.
easel::DrawingState& drawing() { return easel::drawingState(); }
// Read-only view of the style record the setters keep beside OpenGL. It is fetched anew on each
// call, so an expectation made after a setter sees the new value.
const ofStyle& mirror() { return easel::drawingState().activeStyle; }

// GL_CURRENT_COLOR yields four floats, so the array needs room for all four. Like the other
// readers here, it needs a current OpenGL context.
std::array<float, 4> glColour() {
  std::array<float, 4> rgba{};
  glGetFloatv(GL_CURRENT_COLOR, rgba.data());
  return rgba;
}

// Usable for names that return a single value. One that returns several, such as GL_VIEWPORT with
// four, would write past the one integer.
GLint glInt(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

float glFloat(GLenum name) {
  GLfloat value = 0.0f;
  glGetFloatv(name, &value);
  return value;
}

// Something every setter must overwrite, in both OpenGL and the mirror.
void scrambleColour() {
  // None of these is a whole number of 255ths (0.5 is 127.5 / 255), so no integer channel can
  // produce them by chance. The mirror gets -1, outside the 0-255 range. A setter that skips
  // either side therefore leaves a value that no row expects.
  glColor4f(0.5f, 0.25f, 0.75f, 0.125f);
  drawing().activeStyle.drawColor = ofColor(-1.0f, -1.0f, -1.0f, -1.0f);
}

// Fills the back buffer with a colour no test expects from the kit.
void paintBackBuffer(float r, float g, float b) {
  // The clear goes to the back buffer because backPixel reads there. The clear colour stays set
  // afterwards.
  glDrawBuffer(GL_BACK);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Fixture for the tests that switch auto-clear off. With it off, setting a background or applying
// the defaults clears the buffer at once, so a leftover would break tests that expect nothing to
// be drawn.
class DrawingStateTest : public ::testing::Test {
 protected:
  void TearDown() override { ofSetAutoClear(true); }
};

// ---- Colour conversion -----------------------------------------------------------

enum class Form { Three, Four, Hex };

// One conversion case: the arguments for the setter chosen by form, then the channels expected in
// the mirror. Three ignores a, and Hex ignores g, b and a; both expect full alpha, 255.
struct ColourRow {
  const char* name;
  Form form;
  int r, g, b, a;  // for Hex, r holds the packed value
  // Expected mirror channels, 0-255; OpenGL must receive each / 255.
  float mr, mg, mb, ma;
};
// GoogleTest finds this overload through the argument's namespace and prints the row's name in its
// messages instead of raw bytes.
void PrintTo(const ColourRow& row, std::ostream* out) { *out << row.name; }

class ColourConversion : public ::testing::TestWithParam<ColourRow> {};

TEST_P(ColourConversion, ReachesOpenGlAndTheMirror) {
  const ColourRow row = GetParam();
  // Must come before the setter, or a colour left by an earlier row could pass for the new one.
  scrambleColour();

  switch (row.form) {
    case Form::Three: ofSetDrawColor(row.r, row.g, row.b); break;
    case Form::Four: ofSetDrawColor(row.r, row.g, row.b, row.a); break;
    case Form::Hex: ofSetDrawColorHex(row.r); break;
  }

  const std::array<float, 4> gl = glColour();
  // The division is done in double and then narrowed, and EXPECT_FLOAT_EQ allows the last few bits
  // to differ from the setter's own arithmetic. Mirror channels are whole numbers and are compared
  // exactly below.
  EXPECT_FLOAT_EQ(gl[0], static_cast<float>(row.mr / 255.0));
  EXPECT_FLOAT_EQ(gl[1], static_cast<float>(row.mg / 255.0));
  EXPECT_FLOAT_EQ(gl[2], static_cast<float>(row.mb / 255.0));
  EXPECT_FLOAT_EQ(gl[3], static_cast<float>(row.ma / 255.0));
  // Integer channels come back exactly, clamped.
  EXPECT_EQ(mirror().drawColor.r, row.mr);
  EXPECT_EQ(mirror().drawColor.g, row.mg);
  EXPECT_EQ(mirror().drawColor.b, row.mb);
  EXPECT_EQ(mirror().drawColor.a, row.ma);
}

// Out-of-range channels clamp and do not wrap: 300 gives 255, -5 gives 0, and the int limits land
// on the same two ends. A packed value uses its low three bytes, red highest: 0xABFF8040 gives
// 0xFF = 255, 0x80 = 128 and 0x40 = 64, while the top byte 0xAB changes neither the colour nor the
// alpha.
INSTANTIATE_TEST_SUITE_P(
    Channels, ColourConversion,
    ::testing::Values(
        ColourRow{"threeClamped", Form::Three, 300, -5, 128, 0, 255, 0, 128, 255},
        ColourRow{"threeIntLimits", Form::Three, INT_MIN, INT_MAX, 0, 0, 0, 255, 0, 255},
        ColourRow{"threeEdges", Form::Three, 0, 255, 256, 0, 0, 255, 255, 255},
        ColourRow{"threeInside", Form::Three, 1, 254, 77, 0, 1, 254, 77, 255},
        ColourRow{"fourInside", Form::Four, 10, 20, 30, 40, 10, 20, 30, 40},
        ColourRow{"fourClampedAlpha", Form::Four, 1, 254, 256, -1, 1, 254, 255, 0},
        ColourRow{"fourIntLimits", Form::Four, INT_MAX, INT_MIN, 127, INT_MAX, 255, 0, 127, 255},
        ColourRow{"fourAlphaIntMin", Form::Four, 0, 0, 0, INT_MIN, 0, 0, 0, 0},
        ColourRow{"hex", Form::Hex, 0xFF8040, 0, 0, 0, 255, 128, 64, 255},
        ColourRow{"hexHighByteSet", Form::Hex, static_cast<int>(0xABFF8040u), 0, 0, 0, 255, 128, 64, 255},
        ColourRow{"hexOnlyHighByte", Form::Hex, 0x7F000000, 0, 0, 0, 0, 0, 0, 255},
        ColourRow{"hexChannelOrder", Form::Hex, 0x01FF03, 0, 0, 0, 1, 255, 3, 255}),
    [](const ::testing::TestParamInfo<ColourRow>& info) { return std::string(info.param.name); });

// ---- Fill mode, anchor, smoothing -------------------------------------------------

TEST(ShapeSwitches, FilledAndOutlinedMoveFillModeAndMirrorTogether) {
  // Going to outlined and back means at least one call changes the state, whatever it was at the
  // start, and filled is what remains for later tests.
  ofSetOutlined();
  EXPECT_EQ(drawing().fillMode(), OF_SHAPE_OUTLINED);
  EXPECT_FALSE(mirror().filled);
  ofSetFilled();
  EXPECT_EQ(drawing().fillMode(), OF_SHAPE_FILLED);
  EXPECT_TRUE(mirror().filled);
}

TEST(ShapeSwitches, SmoothingMovesWorkingValueAndMirrorTogether) {
  // The working value and the style's copy are separate reads, so both are checked after each
  // switch; updating just one of them fails here.
  ofSmoothOn();
  EXPECT_TRUE(drawing().smoothOutlines());
  EXPECT_TRUE(mirror().smoothOutlines);
  ofSmoothOff();
  EXPECT_FALSE(drawing().smoothOutlines());
  EXPECT_FALSE(mirror().smoothOutlines);
}

TEST(ShapeSwitches, RejectedAnchorKeepsTheAnchorInTheStyle) {
  // The centre anchor is not the starting one, so a rejection that fell back to the corner anchor
  // would show up as a change.
  ofSetRectAnchor(OF_ANCHOR_CENTER);
  for (int rejected : {5, 2, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(rejected);
    ofSetRectAnchor(rejected);
    EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CENTER);
    EXPECT_EQ(mirror().rectAnchor, OF_ANCHOR_CENTER);
  }
  // A valid anchor is still accepted after the rejected ones, and the corner anchor is what later
  // tests find.
  ofSetRectAnchor(OF_ANCHOR_CORNER);
  EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CORNER);
  EXPECT_EQ(mirror().rectAnchor, OF_ANCHOR_CORNER);
}

// ---- Blending and line width ------------------------------------------------------

TEST(AlphaMix, EnableSetsBlendingAndFunction) {
  // Blending starts off with a different function, so the expectations cannot be met by what an
  // earlier test left.
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  ofEnableAlphaMix();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(glInt(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(glInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(mirror().alphaMix);
}

TEST(AlphaMix, DisableLeavesTheBlendFunction) {
  ofEnableAlphaMix();
  glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);  // whatever the application set since
  ofDisableAlphaMix();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Disabling switches off the blend stage alone. The factors set directly above survive, so code
  // that re-enables GL_BLEND by itself gets its own function back.
  EXPECT_EQ(glInt(GL_BLEND_SRC), GL_DST_COLOR);
  EXPECT_EQ(glInt(GL_BLEND_DST), GL_SRC_COLOR);
  EXPECT_FALSE(mirror().alphaMix);
}

TEST(StrokeWidth, ReachesOpenGlAndTheMirror) {
  // 3.5 has an exact binary form, so both sides can be compared without a tolerance.
  ofSetStrokeWidth(3.5f);
  EXPECT_EQ(glFloat(GL_LINE_WIDTH), 3.5f);
  EXPECT_EQ(mirror().strokeWidth, 3.5f);
}

TEST(StrokeWidth, RejectedWidthIsStillRecorded) {
  ofSetStrokeWidth(2.0f);
  // glGetError hands back one recorded error per call, so it is drained until none is left.
  // Otherwise an older error could be mistaken for the one the next call raises.
  while (glGetError() != GL_NO_ERROR) {
  }
  // OpenGL refuses a line width of zero or less and keeps the one it had. The mirror records the
  // request regardless, so after this call the two differ: 2 in OpenGL, 0 in the style.
  ofSetStrokeWidth(0.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
  EXPECT_EQ(glFloat(GL_LINE_WIDTH), 2.0f);
  EXPECT_EQ(mirror().strokeWidth, 0.0f);
}

// ---- Background -----------------------------------------------------------------

struct BackgroundRow {
  const char* name;
  int r, g, b;
  float fr, fg, fb;
};
void PrintTo(const BackgroundRow& row, std::ostream* out) { *out << row.name; }

// TestWithParam already derives from Test, so the parameter comes through WithParamInterface and
// the fixture's TearDown is kept without a second Test base.
class Background : public DrawingStateTest, public ::testing::WithParamInterface<BackgroundRow> {};

TEST_P(Background, StoresUnclampedFractionsAndDrawsNothingWithAutoClear) {
  const BackgroundRow row = GetParam();
  ofSetAutoClear(true);
  // Magenta is none of the backgrounds in the table, so finding it again at the end shows that the
  // call stored the colour without clearing.
  paintBackBuffer(1.0f, 0.0f, 1.0f);

  ofSetBackground(row.r, row.g, row.b);

  const float* rgba = ofGetBackgroundRgba();
  EXPECT_FLOAT_EQ(rgba[0], row.fr);
  EXPECT_FLOAT_EQ(rgba[1], row.fg);
  EXPECT_FLOAT_EQ(rgba[2], row.fb);
  EXPECT_EQ(rgba[3], 1.0f);
  EXPECT_EQ(easel_test::backPixel(250, 250), (std::array<int, 4>{255, 0, 255, 255}));
}

// Each channel is divided by 255 with no clamping, unlike the drawing colour: 300 gives 1.1764706,
// 510 gives 2 and -30 gives -0.11764706.
INSTANTIATE_TEST_SUITE_P(
    Fractions, Background,
    ::testing::Values(BackgroundRow{"darkGrey", 30, 30, 30, 0.11764706f, 0.11764706f, 0.11764706f},
                      BackgroundRow{"aboveRange", 300, 0, 255, 1.1764706f, 0.0f, 1.0f},
                      BackgroundRow{"belowRange", -30, 510, 51, -0.11764706f, 2.0f, 0.2f}),
    [](const ::testing::TestParamInfo<BackgroundRow>& info) { return std::string(info.param.name); });

TEST_F(DrawingStateTest, BackgroundWithoutAutoClearClearsColourAndDepthAtOnce) {
  paintBackBuffer(1.0f, 0.0f, 1.0f);
  // The depth buffer is filled with 0.25 and the clear value is then put back to 1. The depth read
  // at the end is 1 only if the background call clears depth as well as colour.
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  ofSetAutoClear(false);

  ofSetBackground(10, 200, 30);

  EXPECT_EQ(easel_test::backPixel(250, 250), (std::array<int, 4>{10, 200, 30, 255}));
  // A second pixel near the left edge shows that the clear is not confined to the middle of the
  // window.
  EXPECT_EQ(easel_test::backPixel(3, 496), (std::array<int, 4>{10, 200, 30, 255}));
  GLfloat depth = 0.0f;
  glReadPixels(250, 250, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_EQ(depth, 1.0f);
}

// The defaults set their background under the auto-clear setting they find, so with it off the
// grey reaches the buffer immediately: 200 / 255 is the 0.78431374 expected further down.
TEST_F(DrawingStateTest, DrawingDefaultsWithoutAutoClearClearToGreyAtOnce) {
  paintBackBuffer(1.0f, 0.0f, 1.0f);
  ofSetAutoClear(false);
  ofApplyDrawingDefaults();
  EXPECT_EQ(easel_test::backPixel(250, 250), (std::array<int, 4>{200, 200, 200, 255}));
}

// Never turns auto-clear on itself; it counts on the setting being on already, as TearDown leaves
// it.
TEST_F(DrawingStateTest, DrawingDefaultsWithAutoClearDrawNothing) {
  paintBackBuffer(1.0f, 0.0f, 1.0f);
  ofApplyDrawingDefaults();
  EXPECT_EQ(easel_test::backPixel(250, 250), (std::array<int, 4>{255, 0, 255, 255}));
}

// ---- Outline smoothing scope ----------------------------------------------------

struct SmoothingRow {
  // The state set before the scope opens, which is also the state expected once it closes.
  const char* name;
  bool blend;
  GLenum src, dst;
  bool lineSmooth;
};
void PrintTo(const SmoothingRow& row, std::ostream* out) { *out << row.name; }

class OutlineSmoothing : public ::testing::TestWithParam<SmoothingRow> {};

TEST_P(OutlineSmoothing, ScopeRestoresWhatItChangedExceptTheHint) {
  const SmoothingRow row = GetParam();
  row.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  glBlendFunc(row.src, row.dst);
  row.lineSmooth ? glEnable(GL_LINE_SMOOTH) : glDisable(GL_LINE_SMOOTH);
  // Starts at the opposite of the value expected inside the scope. The hint is not among what the
  // scope saves, so it still reads GL_NICEST after the end.
  glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
  // Taken relative to the current depth, so the test holds even if something is already on the
  // attribute stack. The scope must push one entry and pop that same one; an unmatched begin or
  // end would shift the stack for all later code.
  const GLint depth = glInt(GL_ATTRIB_STACK_DEPTH);

  ofBeginOutlineSmoothing();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
  EXPECT_EQ(glInt(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(glInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(glInt(GL_LINE_SMOOTH_HINT), GL_NICEST);
  EXPECT_EQ(glInt(GL_ATTRIB_STACK_DEPTH), depth + 1);
  ofEndOutlineSmoothing();

  EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_BLEND)), row.blend);
  EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_LINE_SMOOTH)), row.lineSmooth);
  EXPECT_EQ(glInt(GL_BLEND_SRC), static_cast<GLint>(row.src));
  EXPECT_EQ(glInt(GL_BLEND_DST), static_cast<GLint>(row.dst));
  EXPECT_EQ(glInt(GL_LINE_SMOOTH_HINT), GL_NICEST);
  EXPECT_EQ(glInt(GL_ATTRIB_STACK_DEPTH), depth);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The rows are opposites in both switches and differ in the function. A scope that simply turned
// everything off at its end would pass the first row and fail the second.
INSTANTIATE_TEST_SUITE_P(
    StartStates, OutlineSmoothing,
    ::testing::Values(SmoothingRow{"allOff", false, GL_ONE, GL_ZERO, false},
                      SmoothingRow{"allOnOtherFunction", true, GL_DST_COLOR, GL_SRC_COLOR, true}),
    [](const ::testing::TestParamInfo<SmoothingRow>& info) { return std::string(info.param.name); });

// ---- Drawing defaults -----------------------------------------------------------

TEST_F(DrawingStateTest, DrawingDefaultsSetWhatTheyNameAndNothingElse) {
  // Everything the defaults are to set starts at another value, and the three settings they must
  // keep start away from their usual ones, so both a missed setting and one reset too many are
  // visible.
  glDisableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  ofSmoothOn();
  ofEnableAlphaMix();
  ofSetBackground(1, 2, 3);
  ofSetDrawColor(9, 8, 7, 6);
  ofSetOutlined();
  ofSetRectAnchor(OF_ANCHOR_CENTER);
  ofSetStrokeWidth(3.0f);

  ofApplyDrawingDefaults();

  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_FALSE(drawing().smoothOutlines());
  EXPECT_FALSE(mirror().smoothOutlines);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(mirror().alphaMix);
  const float* background = ofGetBackgroundRgba();
  // Compared exactly: this is the float nearest to 200 / 255.
  EXPECT_EQ(background[0], 0.78431374f);
  EXPECT_EQ(background[1], 0.78431374f);
  EXPECT_EQ(background[2], 0.78431374f);
  EXPECT_EQ(background[3], 1.0f);
  EXPECT_EQ(glColour(), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(mirror().drawColor.r, 255.0f);
  EXPECT_EQ(mirror().drawColor.a, 255.0f);
  // Left alone: fill mode, anchor, line width.
  EXPECT_EQ(drawing().fillMode(), OF_SHAPE_OUTLINED);
  EXPECT_EQ(ofGetRectAnchor(), OF_ANCHOR_CENTER);
  EXPECT_EQ(glFloat(GL_LINE_WIDTH), 3.0f);
  EXPECT_EQ(mirror().strokeWidth, 3.0f);
}

// Applies nothing itself, so it depends on what is in place when it starts.
TEST(DrawingDefaults, AreInPlaceOnceTheWindowHasOpened) {
  EXPECT_EQ(ofWindowWidth(), easel_test::kWindowSize);
  EXPECT_EQ(ofWindowHeight(), easel_test::kWindowSize);
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(ofGetBackgroundRgba()[0], 0.78431374f);
  EXPECT_EQ(glColour(), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
}

}  // namespace
