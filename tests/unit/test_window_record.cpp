// The window module's rules that need no window: where a caption too long
// for X is cut, and what constructing a window object resets before any
// window is open.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "easel.h"
#include "frame/glut_window_internal.h"

namespace {

struct CutRow {
  const char* name;
  std::string text;
  std::size_t limit;
  std::size_t kept;
};
void PrintTo(const CutRow& row, std::ostream* out) { *out << row.name; }

class CaptionCut : public ::testing::TestWithParam<CutRow> {};

TEST_P(CaptionCut, KeepsWholeCharactersWithinTheLimit) {
  const CutRow& row = GetParam();
  EXPECT_EQ(easel::captionBytesWithin(row.text.c_str(), row.text.size(), row.limit), row.kept);
}

const std::string kE = "\xc3\xa9";           // é, 2 bytes
const std::string kEuro = "\xe2\x82\xac";    // €, 3 bytes
const std::string kFace = "\xf0\x9f\x98\x80";  // U+1F600, 4 bytes

INSTANTIATE_TEST_SUITE_P(
    Rows, CaptionCut,
    ::testing::Values(CutRow{"fits", "abc", 3, 3}, CutRow{"fitsWithRoom", "abc", 10, 3},
                      CutRow{"empty", "", 0, 0}, CutRow{"asciiCut", "abcdef", 4, 4},
                      CutRow{"zeroLimit", "abc", 0, 0},
                      CutRow{"twoByteHalved", "a" + kE, 2, 1},
                      CutRow{"twoByteWhole", "a" + kE + "b", 3, 3},
                      CutRow{"threeByteAfterOne", kEuro + kEuro, 4, 3},
                      CutRow{"threeByteAfterTwo", kEuro + kEuro, 5, 3},
                      CutRow{"threeByteWhole", kEuro + kEuro + "x", 6, 6},
                      CutRow{"fourByteAfterThree", kFace, 3, 0},
                      CutRow{"fourByteAfterOne", "ab" + kFace, 3, 2},
                      CutRow{"boundaryBetweenSequences", kE + kEuro, 2, 2},
                      // Not UTF-8: stray continuation bytes are cut at the limit.
                      CutRow{"strayContinuations", "\x80\x80\x80\x80\x80\x80", 5, 5},
                      CutRow{"continuationAfterAscii", "ab\x80\x80", 3, 3},
                      CutRow{"overlongRun", "\xc3\x80\x80\x80\x80\x80", 4, 4}),
    [](const ::testing::TestParamInfo<CutRow>& info) { return std::string(info.param.name); });

TEST(WindowConstructionBeforeAnyWindow, AlsoForgetsTheWindowedSizeAndSavedPosition) {
  easel::GlutWindowState& s = easel::glutWindowState();
  ASSERT_FALSE(s.windowOpen) << "this binary never opens a window";
  s.framesDrawn = 12;
  s.screenMode = OF_SCREEN_FULL;
  s.modeChangePending = false;
  s.savedX = 120;
  s.savedY = 80;
  s.fullScreenEntered = true;
  s.windowedWidth = 320;
  s.windowedHeight = 240;

  const ofAppGlutWindow window;

  EXPECT_EQ(s.framesDrawn, 0);
  EXPECT_EQ(s.screenMode, OF_SCREEN_WINDOW);
  EXPECT_TRUE(s.modeChangePending);
  EXPECT_EQ(s.savedX, -1);
  EXPECT_EQ(s.savedY, -1);
  EXPECT_FALSE(s.fullScreenEntered);
  EXPECT_EQ(s.windowedWidth, 0);
  EXPECT_EQ(s.windowedHeight, 0);
}

}  // namespace
