// The picture the harness reads back and the checks made on it, on pictures
// built by hand: no window, no GL.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness/picture.h"

namespace {

using easel::testing::ColourCheck;
using easel::testing::Picture;
using easel::testing::Rgba;

// A 3 by 2 picture whose pixels say where they are: red 10 x column, green
// 10 x row, blue 102, alpha 255.
Picture numbered() {
  // Four bytes per pixel are appended with x in the inner loop, so the buffer runs along row 0
  // before row 1. Pixel (2, 1) becomes 20, 10, 102, 255.
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The casts are needed because a braced list of bytes rejects a narrowing conversion from a
      // computed int.
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(10 * y), 102, 255});
    }
  }
  return Picture(3, 2, rgba);
}

// Red follows the column and green the row, so swapped axes or rows read bottom up would show: (2,
// 0) must have red 20 and green 0.
TEST(Picture, PixelsAreRowsFromTheTopLeft) {
  const Picture picture = numbered();
  const struct {
    int x, y;
    Rgba expected;
  } rows[] = {{0, 0, {0, 0, 102, 255}}, {2, 0, {20, 0, 102, 255}}, {0, 1, {0, 10, 102, 255}},
              {2, 1, {20, 10, 102, 255}}, {1, 1, {10, 10, 102, 255}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
    EXPECT_EQ(picture.at(row.x, row.y), row.expected);
    EXPECT_TRUE(picture.checkPixel(row.x, row.y, row.expected));
  }
  // One step past each edge of the 3 by 2 picture: right, bottom, left and top.
  for (const auto& outside : {std::pair<int, int>{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
    EXPECT_THROW(picture.at(outside.first, outside.second), std::out_of_range);
    // Tolerance 255 would accept any colour, so this failure can come only from the position.
    EXPECT_FALSE(picture.checkPixel(outside.first, outside.second, {0, 0, 0, 0}, 255));
  }
  EXPECT_EQ(picture.width(), 3);
  EXPECT_EQ(picture.height(), 2);
  EXPECT_FALSE(picture.empty());
  EXPECT_TRUE(Picture().empty());
}

TEST(Picture, ChecksumFollowsTheSizeAndEveryByte) {
  const Picture picture = numbered();
  // Two pictures built separately from equal content must agree, so the checksum cannot depend on
  // where the bytes are stored.
  EXPECT_EQ(picture.checksum(), numbered().checksum());
  std::vector<std::uint8_t> bytes = picture.bytes();
  // The same bytes laid out 2 by 3.
  EXPECT_NE(Picture(2, 3, bytes).checksum(), picture.checksum());
  // First, middle and last of the 24 bytes: indexes 0, 12 and 23.
  for (std::size_t i : {std::size_t{0}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(i);
    std::vector<std::uint8_t> changed = bytes;
    // Flipping the lowest bit changes the byte by one, the smallest change there is.
    changed[i] ^= 1u;
    EXPECT_NE(Picture(3, 2, changed).checksum(), picture.checksum());
  }
}

TEST(Picture, PixelsAndChecksPrintAsTheMessagesWriteThem) {
  const Rgba colour{1, 22, 133, 255};
  EXPECT_EQ(easel::testing::toString(colour), "(1, 22, 133, 255)");
  std::ostringstream out;
  out << colour << " " << ColourCheck() << " " << ColourCheck(false, "why");
  // A default check counts as passed and prints that word; a failed one prints its own message.
  EXPECT_EQ(out.str(), "(1, 22, 133, 255) passed why");
  EXPECT_NE(colour, (Rgba{1, 22, 133, 254}));
}

struct ToleranceCase {
  int tolerance;
  bool passes;
  const char* outside;  // how the message starts counting, when it fails
};

TEST(ColourCheckMessage, ToleranceIsPerChannelAndInclusive) {
  // Two pixels: one exact, one 3 off in green only.
  const Picture picture(2, 1, {100, 100, 100, 255, 100, 103, 100, 255});
  // The green channel differs by 3. Tolerance 2 therefore rejects one of the two pixels, while 3
  // equals the difference and passes.
  const std::vector<ToleranceCase> cases = {{0, false, "1 of 2 pixels"}, {2, false, "1 of 2 pixels"},
                                            {3, true, ""}, {255, true, ""}};
  for (const ToleranceCase& c : cases) {
    SCOPED_TRACE("tolerance " + std::to_string(c.tolerance));
    const ColourCheck check = picture.checkRect(0, 0, 2, 1, {100, 100, 100, 255}, c.tolerance);
    EXPECT_EQ(static_cast<bool>(check), c.passes) << check;
    // For passing cases the expected text is empty, which find locates in any string, so this line
    // tests only the failing ones.
    EXPECT_NE(check.message().find(c.outside), std::string::npos) << check;
    EXPECT_EQ(check.message().empty(), c.passes);
  }
}

TEST(ColourCheckMessage, ARectangleThatIsEmptyOrReachesOutsideFailsSayingSo) {
  // The picture is all zero and the colour asked for is zero too, so no pixel can mismatch and a
  // failure must come from the rectangle.
  const Picture picture(4, 3, std::vector<std::uint8_t>(4 * 3 * 4, 0));
  const struct {
    int x, y, w, h;
    // The rectangle at x 3 with width 2 starts inside but needs column 4, and the one at y 2 with
    // height 2 needs row 3.
    const char* says;
  } cases[] = {
      {-1, 0, 2, 2, "reaches outside the 4x3 picture"}, {3, 0, 2, 1, "reaches outside the 4x3 picture"},
      {0, 2, 1, 2, "reaches outside the 4x3 picture"},  {0, 0, 0, 1, "the rectangle is empty"},
      {0, 0, 1, -1, "the rectangle is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const ColourCheck check = picture.checkRect(c.x, c.y, c.w, c.h, {0, 0, 0, 0});
    EXPECT_FALSE(check);
    EXPECT_NE(check.message().find(c.says), std::string::npos) << check;
  }
  EXPECT_TRUE(picture.checkRect(0, 0, 4, 3, {0, 0, 0, 0}));
  // A negative tolerance fails even where the colour matches exactly.
  EXPECT_FALSE(picture.checkRect(0, 0, 1, 1, {0, 0, 0, 0}, -1));
  EXPECT_THROW(picture.at(4, 0), std::out_of_range);
  // Two by two pixels need 16 bytes, so 15 must be refused.
  EXPECT_THROW(Picture(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
}

}  // namespace
