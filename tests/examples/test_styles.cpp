// styles: each badge is drawn filled, centred and in its own colour between
// two frames in the application's style; the inner frame, drawn after the
// badge, matches the outer one because the badge's style was undone; Space
// switches both frames to the other kept style.
#include <string>

#include "example_checks.h"
#include "examples/styles.cpp"

namespace {

using example_test::inkAcrossRow;
using example_test::Rgba;
using example_test::SketchHarness;

constexpr Rgba kBackground{40, 40, 48, 255};
constexpr Rgba kThin{230, 230, 230, 255};  // 2 wide
constexpr Rgba kBold{255, 210, 0, 255};    // 8 wide
constexpr Rgba kBadges[3] = {{230, 57, 70, 255}, {42, 157, 143, 255}, {67, 97, 238, 255}};

struct FrameStyle {
  const char* name;
  Rgba colour;
  double width;  // pixels
};

// Badge i: the outer frame's left edge at x = 40 + 150 i, from y = 160 to 340;
// the badge, 50 square, centred at (100 + 150 i, 250); the inner frame's left
// edge 15 pixels in, from y = 175 to 325.
void expectBadgeBetweenMatchingFrames(const SketchHarness& harness, int i, const FrameStyle& style) {
  SCOPED_TRACE("badge " + std::to_string(i) + ", " + style.name + " frames");
  const auto& picture = harness.picture();
  const int outer = 40 + 150 * i, inner = outer + 15, middle = outer + 60;

  const auto badge = harness.checkRect(middle - 24, 226, 48, 48, kBadges[i]);
  EXPECT_TRUE(badge) << "the badge: " << badge;

  // Both frames' left edges, crossed along y = 200 (above the badge), in the
  // same colour and width: the badge's fill, anchor and colour did not stay.
  EXPECT_NEAR(inkAcrossRow(picture, 200, outer - 7, outer + 6, kBackground, style.colour), style.width, 0.35)
      << "the outer frame";
  EXPECT_NEAR(inkAcrossRow(picture, 200, inner - 6, inner + 6, kBackground, style.colour), style.width, 0.35)
      << "the inner frame";
  EXPECT_TRUE(picture.checkPixel(outer, 200, style.colour, 2)) << picture.checkPixel(outer, 200, style.colour, 2);
  EXPECT_TRUE(picture.checkPixel(inner, 200, style.colour, 2)) << picture.checkPixel(inner, 200, style.colour, 2);
  // The inner frame's right edge, 90 pixels on from its left: placed by its
  // corner, not by its centre.
  EXPECT_TRUE(picture.checkPixel(inner + 90, 200, style.colour, 2))
      << picture.checkPixel(inner + 90, 200, style.colour, 2);

  // Inside the inner frame, beside the badge, and between the two frames:
  // background, not filled.
  const int margin = static_cast<int>(style.width / 2) + 2;
  const auto beside =
      harness.checkRect(inner + margin, 175 + margin, middle - 25 - inner - margin, 150 - 2 * margin, kBackground);
  EXPECT_TRUE(beside) << "inside the inner frame: " << beside;
  const auto between = harness.checkRect(outer + margin, 200, 15 - 2 * margin, 100, kBackground);
  EXPECT_TRUE(between) << "between the frames: " << between;
  // Where the inner frame would lie, centred on its corner, nothing is drawn.
  const auto offCentre = harness.checkRect(inner - 40, 95, 30, 55, kBackground);
  EXPECT_TRUE(offCentre) << "up and left of the inner frame: " << offCentre;
}

TEST(StylesExample, EachBadgeSitsBetweenTwoFramesDrawnAlike) {
  SketchHarness harness;
  harness.start<StylesApp>();
  const FrameStyle thin{"thin", kThin, 2.0};
  for (int frames : {1, 4}) {  // the first frame, and later ones that start from what the last left
    SCOPED_TRACE("after " + std::to_string(frames) + " frames");
    harness.step(frames);
    for (int i = 0; i < 3; ++i) expectBadgeBetweenMatchingFrames(harness, i, thin);
  }
}

TEST(StylesExample, SpaceSwitchesBothFramesToTheOtherKeptStyleAndBack) {
  SketchHarness harness;
  harness.start<StylesApp>();
  harness.step();
  const FrameStyle styles[] = {{"bold", kBold, 8.0}, {"thin", kThin, 2.0}, {"bold", kBold, 8.0}};
  for (const FrameStyle& style : styles) {
    harness.pressKey(' ');
    harness.step(2);
    for (int i = 0; i < 3; ++i) expectBadgeBetweenMatchingFrames(harness, i, style);
  }
}

TEST(StylesExample, EscapeEndsTheRunAndNotTheProcess) {
  example_test::expectEscapeEndsTheRunAndNotTheProcess<StylesApp>();
}

}  // namespace
