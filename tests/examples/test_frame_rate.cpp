// frame_rate: the target rate paces the frames, the estimate is written to
// the log once a second of the clock, the square's speed shows the rate, the
// bar the estimate last written and the notch the target; Up, Down and 0
// change the target.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "example_checks.h"
#include "examples/frame_rate.cpp"

namespace {

using example_test::firstInRow;
using example_test::HarnessOptions;
using example_test::Rgba;
using example_test::SketchHarness;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr Rgba kBackground{18, 18, 18, 255};
constexpr Rgba kSquare{90, 200, 250, 255};
constexpr Rgba kTrack{60, 60, 60, 255};
constexpr Rgba kBar{120, 220, 90, 255};
constexpr Rgba kNotch{255, 90, 90, 255};
constexpr int kTrackLeft = 20;      // pixels
constexpr float kBarScale = 3.0f;   // bar pixels per frame a second
constexpr int kSquarePerFrame = 4;  // pixels

// One log line as the sketch writes it.
struct LogLine {
  int target = 0;  // 0 for "pacing off"
  double estimate = 0.0;
};

// Reads one line in either form the sketch writes: it must read back the same
// when written again from what was read, so nothing else passes.
bool readLine(const std::string& line, LogLine& read) {
  char again[128];
  int target = 0;
  double estimate = 0.0;
  if (std::sscanf(line.c_str(), "OF_NOTICE: target %d fps, estimate %lf fps", &target, &estimate) == 2) {
    std::snprintf(again, sizeof again, "OF_NOTICE: target %d fps, estimate %.1f fps", target, estimate);
  } else if (std::sscanf(line.c_str(), "OF_NOTICE: pacing off, estimate %lf fps", &estimate) == 1) {
    target = 0;
    std::snprintf(again, sizeof again, "OF_NOTICE: pacing off, estimate %.1f fps", estimate);
  } else {
    return false;
  }
  read = {target, estimate};
  return line == again;
}

// Reads every line of `text`; a line in any other form fails the test.
std::vector<LogLine> parseLog(const std::string& text) {
  std::vector<LogLine> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a log line without its newline: " << text.substr(from);
      break;
    }
    const std::string line = text.substr(from, end - from);
    LogLine read;
    if (readLine(line, read)) {
      lines.push_back(read);
    } else {
      ADD_FAILURE() << "a line the sketch does not write: \"" << line << "\"";
    }
    from = end + 1;
  }
  return lines;
}

// Steps one frame, returning what it wrote to standard output.
std::string stepCapturing(SketchHarness& harness) {
  CaptureStdout();
  harness.step();
  return GetCapturedStdout();
}

// Steps until the clock has reached `millis`, checking that exactly one line
// is written in the frame whose update first sees each new whole second, and
// none in any other; returns the lines.
std::vector<LogLine> runUntil(SketchHarness& harness, int millis) {
  std::vector<LogLine> all;
  int second = ofMillisSinceStart() / 1000;
  while (ofMillisSinceStart() < millis) {
    const std::vector<LogLine> lines = parseLog(stepCapturing(harness));
    // Drawing does not move the clock: it reads as the frame's update saw it.
    const int now = ofMillisSinceStart();
    const bool newSecond = now / 1000 != second;
    second = now / 1000;
    EXPECT_EQ(lines.size(), newSecond ? 1u : 0u) << "at " << now << " ms";
    all.insert(all.end(), lines.begin(), lines.end());
  }
  return all;
}

TEST(FrameRateExample, WritesTheTargetAndTheEstimateOnceASecondOfTheClock) {
  SketchHarness harness;  // 16 ms per frame: faster than the target
  harness.start<FrameRateApp>();
  EXPECT_EQ(ofGetLogThreshold(), OF_NOTICE);
  const std::vector<LogLine> lines = runUntil(harness, 5000);
  ASSERT_EQ(lines.size(), 5u);
  for (const LogLine& line : lines) {
    EXPECT_EQ(line.target, 30);
    // Paced to 33 ms a frame: 30.3 a second.
    EXPECT_NEAR(line.estimate, 30.3, 0.6);
  }
  // The frames themselves kept to the target.
  EXPECT_NEAR(static_cast<double>(harness.framesDrawn()) / (ofMillisSinceStart() / 1000.0), 30.3, 1.0);
}

TEST(FrameRateExample, UpDownAndZeroChangeTheTargetAndTheEstimateFollows) {
  SketchHarness harness;
  harness.start<FrameRateApp>();
  harness.step();
  const struct {
    const char* keys;
    std::vector<int> press;
    int target;       // in the log line; 0 for pacing off
    double estimate;  // frames per second, with 16 ms frames
  } cases[] = {
      {"Up", {OF_KEY_UP}, 40, 40.0},                         // 25 ms
      {"Down twice", {OF_KEY_DOWN, OF_KEY_DOWN}, 20, 20.0},  // 50 ms
      {"Down five times, held at 10", std::vector<int>(5, OF_KEY_DOWN), 10, 10.0},
      {"Up fifteen times, held at 120", std::vector<int>(15, OF_KEY_UP), 120, 62.5},  // 8 ms: each 16 ms frame is late
      {"0, pacing off", {'0'}, 0, 62.5},
      {"Down after 0", {OF_KEY_DOWN}, 10, 10.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    for (int key : c.press) harness.pressKey(key);
    // Three seconds of the clock: by the last line the estimate has settled.
    const std::vector<LogLine> lines = runUntil(harness, (ofMillisSinceStart() / 1000 + 3) * 1000);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back().target, c.target);
    EXPECT_NEAR(lines.back().estimate, c.estimate, 0.6);
  }
}

// The leftmost pixel of the square along its middle row, or -1.
int squareLeft(const SketchHarness& harness) { return firstInRow(harness.picture(), 160, 0, kSquare); }

TEST(FrameRateExample, TheSquareStepsTheSameDistanceEveryFrameSoItsSpeedShowsTheRate) {
  HarnessOptions options;
  options.frameMillis = 5;  // the pacing alone sets the rate
  SketchHarness harness(options);
  harness.start<FrameRateApp>();
  harness.step(3);  // setup's update and two more: 12 pixels on
  EXPECT_EQ(squareLeft(harness), 3 * kSquarePerFrame);
  const auto square = harness.checkRect(3 * kSquarePerFrame, 150, 20, 20, kSquare);
  EXPECT_TRUE(square) << square;

  const struct {
    const char* keys;
    int press;  // a key, or 0
    double pixelsPerSecond;
  } rates[] = {{"the start, 30", 0, 4 * 30.3}, {"Up to 40", OF_KEY_UP, 4 * 40.0}, {"Up to 50", OF_KEY_UP, 4 * 50.0}};
  for (const auto& rate : rates) {
    SCOPED_TRACE(rate.keys);
    if (rate.press != 0) harness.pressKey(rate.press);
    // Keep the square on its way across: back near the left edge first (it
    // is out of sight for a frame as it wraps around).
    while (squareLeft(harness) < 0 || squareLeft(harness) > 40) harness.step();
    const int startX = squareLeft(harness);
    const int startMillis = ofMillisSinceStart();
    int frames = 0;
    while (ofMillisSinceStart() - startMillis < 1000 && squareLeft(harness) < 400) {
      harness.step();
      ++frames;
    }
    const int movedX = squareLeft(harness) - startX;
    EXPECT_EQ(movedX, frames * kSquarePerFrame) << "the square did not step the same distance every frame";
    EXPECT_NEAR(movedX * 1000.0 / (ofMillisSinceStart() - startMillis), rate.pixelsPerSecond, 6.0);
  }
}

// Across the track, x = 20 to 479: the bar, in its colour up to the estimate
// last written, 3 pixels per frame a second; the track's grey beyond; the
// notch, 4 wide, centred on the target. The pixels around the bar's end,
// which the written estimate gives only to a tenth, are left out.
void expectBar(const SketchHarness& harness, double estimate, int target) {
  const auto& picture = harness.picture();
  const double barEnd = kTrackLeft + estimate * kBarScale;
  const int notch = kTrackLeft + static_cast<int>(target * kBarScale);
  SCOPED_TRACE("bar to x = " + std::to_string(barEnd) +
               (target > 0 ? ", notch at x = " + std::to_string(notch) : std::string(", no notch")));
  const auto expected = [&](int x, Rgba& colour) {
    if (target > 0 && x >= notch - 2 && x < notch + 2) {
      colour = kNotch;
    } else if (x + 2 < barEnd) {
      colour = kBar;
    } else if (x - 1 > barEnd) {
      colour = kTrack;
    } else {
      return false;
    }
    return true;
  };
  // Runs of one expected colour, each checked over the bar's 30 rows.
  int x = kTrackLeft;
  while (x < 480) {
    Rgba colour;
    if (!expected(x, colour)) {
      ++x;
      continue;
    }
    int end = x + 1;
    Rgba next;
    while (end < 480 && expected(end, next) && next == colour) ++end;
    const auto run = picture.checkRect(x, 300, end - x, 30, colour);
    EXPECT_TRUE(run) << run;
    x = end;
  }
  const auto left = picture.checkRect(0, 300, kTrackLeft, 30, kBackground);
  EXPECT_TRUE(left) << "left of the track: " << left;
  const auto right = picture.checkRect(480, 300, 20, 30, kBackground);
  EXPECT_TRUE(right) << "right of the track: " << right;
  if (target > 0) {
    // The notch stands out above and below the bar.
    const auto above = picture.checkRect(notch - 2, 290, 4, 10, kNotch);
    EXPECT_TRUE(above) << "the notch above the bar: " << above;
    const auto below = picture.checkRect(notch - 2, 330, 4, 10, kNotch);
    EXPECT_TRUE(below) << "the notch below the bar: " << below;
  } else {
    const auto above = picture.checkRect(0, 290, 500, 10, kBackground);
    EXPECT_TRUE(above) << "no notch with pacing off: " << above;
  }
}

TEST(FrameRateExample, TheBarShowsTheEstimateLastWrittenAndTheNotchTheTarget) {
  SketchHarness harness;
  harness.start<FrameRateApp>();
  harness.step();
  {
    SCOPED_TRACE("before the first line: an empty bar");
    expectBar(harness, 0.0, 30);
  }
  std::vector<LogLine> lines = runUntil(harness, 1000);
  ASSERT_EQ(lines.size(), 1u);
  {
    SCOPED_TRACE("after the first line");
    expectBar(harness, lines.back().estimate, 30);
  }
  // Up moves the notch at once; the bar waits for the next line.
  harness.pressKey(OF_KEY_UP);
  harness.step();
  {
    SCOPED_TRACE("Up, before the next line");
    expectBar(harness, lines.back().estimate, 40);
  }
  lines = runUntil(harness, 3000);
  ASSERT_EQ(lines.size(), 2u);
  {
    SCOPED_TRACE("Up, two lines on");
    expectBar(harness, lines.back().estimate, 40);
  }
  harness.pressKey('0');
  lines = runUntil(harness, 5000);
  ASSERT_EQ(lines.size(), 2u);
  {
    SCOPED_TRACE("pacing off: no notch");
    expectBar(harness, lines.back().estimate, 0);
  }
}

TEST(FrameRateExample, EscapeEndsTheRunAndNotTheProcess) {
  example_test::expectEscapeEndsTheRunAndNotTheProcess<FrameRateApp>();
}

}  // namespace
