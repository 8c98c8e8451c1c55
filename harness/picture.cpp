// The picture's pixels and the checks made on them.
#include "harness/picture.h"

#include <cstddef>
#include <ostream>
#include <stdexcept>

namespace easel::testing {

// Holds a picture's pixels and compares them with expected colours, reporting mismatches as text a
// test can print. The constructor ties the buffer's size to the dimensions, and at() relies on
// that when it turns a checked coordinate into a byte offset. Rectangle checks read through at()
// and measure each pixel with distance(), and single-pixel checks are 1 by 1 rectangles. A failed
// check comes back as a ColourCheck, whereas a malformed picture or a direct read outside it
// throws.
bool operator==(const Rgba& left, const Rgba& right) {
  return left.r == right.r && left.g == right.g && left.b == right.b && left.a == right.a;
}
bool operator!=(const Rgba& left, const Rgba& right) { return !(left == right); }

std::string toString(const Rgba& colour) {
  return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " + std::to_string(colour.b) + ", " +
         std::to_string(colour.a) + ")";
}

std::ostream& operator<<(std::ostream& out, const Rgba& colour) { return out << toString(colour); }

std::ostream& operator<<(std::ostream& out, const ColourCheck& check) {
  return out << (check.passed() ? std::string("passed") : check.message());
}

Picture::Picture(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
  // Negative sides are rejected before the casts, which would turn them into huge unsigned values.
  // The size is taken from rgba_ because the parameter has already been moved from.
  if (width < 0 || height < 0 ||
      rgba_.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
    throw std::invalid_argument("easel::testing::Picture: " + std::to_string(width) + "x" + std::to_string(height) +
                                " needs " + std::to_string(4LL * width * height) + " bytes, given " +
                                std::to_string(rgba_.size()));
  }
}

Rgba Picture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("easel::testing::Picture: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is outside the " + std::to_string(width_) + "x" + std::to_string(height_) +
                            " picture");
  }
  // Four bytes per pixel, row by row: in a picture 10 wide, (3, 2) is pixel 23 and starts at byte
  // 92.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4u;
  return Rgba{rgba_[i], rgba_[i + 1], rgba_[i + 2], rgba_[i + 3]};
}

std::uint64_t Picture::checksum() const {
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  // The size is mixed in ahead of the pixels, low byte first, so that a 2x3 and a 3x2 picture with
  // the same bytes feed the hash different input.
  for (int shift = 0; shift < 32; shift += 8) {
    mix(static_cast<std::uint8_t>(static_cast<std::uint32_t>(width_) >> shift));
    mix(static_cast<std::uint8_t>(static_cast<std::uint32_t>(height_) >> shift));
  }
  for (std::uint8_t byte : rgba_) mix(byte);
  return hash;
}

namespace {
// The largest difference on any one channel, not the sum: (10, 20, 30, 255) against (12, 15, 30,
// 255) gives 5. A tolerance therefore bounds every channel separately.
int distance(const Rgba& a, const Rgba& b) {
  const auto off = [](int u, int v) { return u > v ? u - v : v - u; };
  int worst = off(a.r, b.r);
  for (int d : {off(a.g, b.g), off(a.b, b.b), off(a.a, b.a)}) worst = d > worst ? d : worst;
  return worst;
}

std::string point(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
}  // namespace

ColourCheck Picture::checkRect(int x, int y, int w, int h, Rgba colour, int tolerance) const {
  const std::string what = "rectangle at " + point(x, y) + " size " + std::to_string(w) + "x" + std::to_string(h) +
                           " should be " + toString(colour) + " within " + std::to_string(tolerance);
  if (tolerance < 0) return ColourCheck(false, what + ": a tolerance below 0 matches nothing");
  if (w <= 0 || h <= 0) return ColourCheck(false, what + ": the rectangle is empty");
  // Subtracting from the picture's size avoids the overflow that x + w could meet with large
  // arguments; w and h are known to be positive here. Passing this test also means at() cannot
  // throw in the loops below.
  if (x < 0 || y < 0 || x > width_ - w || y > height_ - h) {
    return ColourCheck(false, what + ": the rectangle reaches outside the " + std::to_string(width_) + "x" +
                                  std::to_string(height_) + " picture");
  }
  long long outside = 0;
  // The bounds start inverted, left beyond the right edge and right before the left one, so the
  // first mismatch sets all four.
  int left = x + w, right = x - 1, top = y + h, bottom = y - 1;  // bounds of the pixels outside
  int firstX = 0, firstY = 0, worstX = 0, worstY = 0, worst = -1;
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      const int d = distance(at(column, row), colour);
      if (d <= tolerance) continue;
      if (outside == 0) {
        firstX = column;
        firstY = row;
      }
      ++outside;
      left = column < left ? column : left;
      right = column > right ? column : right;
      top = row < top ? row : top;
      bottom = row > bottom ? row : bottom;
      // Starting from -1, worst is set by the first mismatch. The strict comparison keeps the
      // earliest pixel in row order when several are equally far off.
      if (d > worst) {
        worst = d;
        worstX = column;
        worstY = row;
      }
    }
  }
  if (outside == 0) return ColourCheck();
  return ColourCheck(false, what + ": " + std::to_string(outside) + " of " + std::to_string(1LL * w * h) +
                                " pixels are outside, within x " + std::to_string(left) + ".." +
                                std::to_string(right) + ", y " + std::to_string(top) + ".." +
                                std::to_string(bottom) + "; the first, " + point(firstX, firstY) + ", is " +
                                toString(at(firstX, firstY)) + "; the worst, " + point(worstX, worstY) + ", is " +
                                toString(at(worstX, worstY)) + ", " + std::to_string(worst) + " off");
}

// A pixel outside the picture gives a failed check with a message here, where at() would throw.
ColourCheck Picture::checkPixel(int x, int y, Rgba colour, int tolerance) const {
  return checkRect(x, y, 1, 1, colour, tolerance);
}

}  // namespace easel::testing
