#pragma once
// A picture of the window as the test harness reads it back, and the checks
// made on it. Pure values: nothing here needs a window or GL.

#include "../frame/language.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace easel::testing {

// One pixel of a picture, 0-255 per channel.
struct Rgba {
  int r = 0;
  int g = 0;
  int b = 0;
  int a = 255;
};
bool operator==(const Rgba& left, const Rgba& right);
bool operator!=(const Rgba& left, const Rgba& right);
// "(r, g, b, a)", the form every message of the harness uses.
std::string toString(const Rgba& colour);
// Lets GoogleTest and streams print a pixel as toString does.
std::ostream& operator<<(std::ostream& out, const Rgba& colour);

// The result of a colour check: true when every pixel matched; otherwise its
// message says what was expected and what lies outside.
class ColourCheck {
 public:
  ColourCheck() = default;  // a check that passed
  // A result as given: `message` says why when `passed` is false.
  ColourCheck(bool passed, std::string message) : passed_(passed), message_(std::move(message)) {}
  // True when every pixel checked is within the tolerance.
  explicit operator bool() const { return passed_; }
  bool passed() const { return passed_; }  // the same as the conversion to bool
  // Empty when passed; otherwise the rectangle, the colour and tolerance
  // expected, how many pixels lie outside, where, and the worst of them.
  const std::string& message() const { return message_; }

 private:
  bool passed_ = true;
  std::string message_;
};
// Prints "passed" or the message.
std::ostream& operator<<(std::ostream& out, const ColourCheck& check);

// A picture of the window: RGBA, 8 bits per channel, rows from the top (y
// down), origin at the top-left pixel, as the pixel projection counts.
// Alpha is always 255: the window shows opaque pixels.
class Picture {
 public:
  Picture() = default;  // an empty picture, 0 by 0
  // `rgba` holds width * height * 4 bytes, row by row from the top.
  Picture(int width, int height, std::vector<std::uint8_t> rgba);

  int width() const { return width_; }    // pixels
  int height() const { return height_; }  // pixels
  bool empty() const { return width_ <= 0 || height_ <= 0; }  // no pixels (before the first step)
  // The raw bytes, width * height * 4, row by row from the top.
  const std::vector<std::uint8_t>& bytes() const { return rgba_; }
  // The pixel at (x, y); std::out_of_range outside the picture.
  Rgba at(int x, int y) const;
  // A 64-bit hash of the size and every byte (FNV-1a), to compare runs.
  std::uint64_t checksum() const;
  // Whether every pixel of the w by h rectangle at (x, y) is within
  // `tolerance` of `colour` on each channel. A rectangle that is empty or
  // reaches outside the picture fails, saying so.
  ColourCheck checkRect(int x, int y, int w, int h, Rgba colour, int tolerance = 0) const;
  // checkRect for the one pixel at (x, y).
  ColourCheck checkPixel(int x, int y, Rgba colour, int tolerance = 0) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace easel::testing
