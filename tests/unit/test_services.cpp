// Clock, random numbers, log lines and console tint, checked without a window.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "easel.h"
#include "frame/platform.h"

namespace {

namespace fake = easel::platform::testing;

// Captures everything written to file descriptor 1 (through stdio or not)
// between construction and text(). The file is not a terminal, which is what
// the tint tests rely on.
class StdoutCapture {
 public:
  StdoutCapture() {
    // Text still buffered belongs to the old output; without this flush it would end up in the
    // captured file.
    std::fflush(stdout);
    // Keeps a second descriptor to the real output, the only way back once descriptor 1 is
    // replaced.
    saved_ = dup(STDOUT_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDOUT_FILENO);
  }
  // Puts standard output back even if a test leaves before calling text().
  ~StdoutCapture() { restore(); }
  // A copy would hold the same saved descriptor and close it a second time.
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  std::string text() {
    // Must come before reading: it flushes what stdio still holds into the file and ends the
    // capture, so output after text() goes to the real place.
    restore();
    std::string out;
    // Descriptor 1 shared its file position with this stream, so the position stands at the end of
    // what was written.
    std::rewind(file_);
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
    return out;
  }

 private:
  void restore() {
    // A saved descriptor of -1 marks the work as done, so text() followed by the destructor
    // restores only once.
    if (saved_ < 0) return;
    // Flush while descriptor 1 is still the file; after the dup2 the buffered text would go to the
    // real output and be missing from the capture.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

// ---- Random numbers ---------------------------------------------------------

// The kit's raw 15-bit draw, recovered exactly: ofRandomUnit is draw / 32768.
int nextRawDraw() { return static_cast<int>(ofRandomUnit() * 32768.0f); }

// Leaves the generator one draw past the seed, so a caller that wants this draw again has to seed
// again.
int firstDrawOf(int seed) {
  ofSeedRandomWith(seed);
  return nextRawDraw();
}

// The first seed whose first draw is `draw`; a draw has a 1 in 32768 chance
// per seed, so a few hundred thousand seeds are plenty.
int seedWithFirstDraw(int draw) {
  // Tries seeds in order and reseeds for each, so the generator's earlier state is lost. On return
  // the wanted draw is already used up.
  for (int seed = 0; seed < 10'000'000; ++seed) {
    if (firstDrawOf(seed) == draw) return seed;
  }
  // Records a failure without stopping the test, so a seed still has to be returned.
  ADD_FAILURE() << "no seed gives a first draw of " << draw;
  return 0;
}

// The three float roundings of the range algorithm, each done exactly in
// double and then rounded once: double holds more than twice float's
// precision, so every step equals the correctly rounded float operation.
float expectedRange(float a, float b, int draw) {
  // Sorting the bounds first makes the result independent of their order.
  const float low = std::fmin(a, b);
  const float high = std::fmax(a, b);
  const float range = static_cast<float>(static_cast<double>(high) - static_cast<double>(low));
  const float t = static_cast<float>(static_cast<double>(draw) * static_cast<double>(range));
  // Dividing by 32768, a power of two, is exact in double, so only the cast to float rounds.
  const float result = static_cast<float>(static_cast<double>(low) + static_cast<double>(t) / 32768.0);
  // The kit steps back below high when the last rounding lands on it.
  return result >= high ? std::nextafter(high, low) : result;
}

struct RangeRow {
  const char* name;
  float a;
  float b;
  // Whether the last rounding of the largest draw lands on high itself (high's
  // float spacing coarse next to range / 32768), so that the kit must step
  // back below it.
  bool roundsOntoHigh;
};

// GoogleTest finds this function through the argument's namespace and uses it to show the
// parameter in failure messages.
void PrintTo(const RangeRow& row, std::ostream* os) { *os << row.name << " (" << row.a << ", " << row.b << ")"; }

// In the last row floats near 1000 lie 2^-14 apart, while one draw step is 0.5 / 32768 = 2^-16.
// The largest draw falls a quarter of a spacing below -999.5 and rounds onto it.
const RangeRow kRangeRows[] = {
    {"zero to ten", 0.0f, 10.0f, false},
    {"ten to zero", 10.0f, 0.0f, false},
    {"colour channel", 0.0f, 250.0f, false},
    {"signed unit", -1.0f, 1.0f, false},
    {"mixed signs", 3.25f, -5.5f, false},
    {"rounding of t and sum", 0.1f, 1000.3f, false},
    {"tiny range", 0.001f, 0.002f, false},
    {"inexact bounds", 3.3f, 7.7f, false},
    {"wide, below zero", -0.7f, 123456.7f, false},
    {"narrow, far from zero", -1000.0f, -999.5f, true},
};

class RandomRange : public ::testing::TestWithParam<RangeRow> {};

// Runs the same seed twice, first recording raw draws and then asking for ranges. The two line up
// only while each range call uses exactly one draw.
TEST_P(RandomRange, FollowsTheThreeRoundingsForEveryDraw) {
  const RangeRow& row = GetParam();
  constexpr int kSeed = 1234;
  constexpr int kDraws = 2000;
  ofSeedRandomWith(kSeed);
  std::vector<int> draws;
  for (int i = 0; i < kDraws; ++i) draws.push_back(nextRawDraw());
  ofSeedRandomWith(kSeed);
  for (int i = 0; i < kDraws; ++i) {
    const float got = ofRandomRange(row.a, row.b);
    ASSERT_EQ(got, expectedRange(row.a, row.b, draws[i])) << "draw " << i << " raw " << draws[i];
  }
}

TEST_P(RandomRange, SwappedBoundsGiveTheSameSequence) {
  const RangeRow& row = GetParam();
  std::vector<float> ordered;
  ofSeedRandomWith(99);
  for (int i = 0; i < 500; ++i) ordered.push_back(ofRandomRange(row.a, row.b));
  ofSeedRandomWith(99);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(ofRandomRange(row.b, row.a), ordered[i]) << "draw " << i;
}

TEST_P(RandomRange, SmallestAndLargestDrawsGiveTheEnds) {
  const RangeRow& row = GetParam();
  const float low = std::fmin(row.a, row.b);
  const float high = std::fmax(row.a, row.b);

  // The search has used up the wanted draw, so seeding again makes it the next one.
  ofSeedRandomWith(seedWithFirstDraw(0));
  // Draw 0 adds nothing to low, so the result is exact and needs no tolerance.
  EXPECT_EQ(ofRandomRange(row.a, row.b), low);

  ofSeedRandomWith(seedWithFirstDraw(32767));
  const float top = ofRandomRange(row.a, row.b);
  EXPECT_EQ(top, expectedRange(row.a, row.b, 32767));
  const double exactTop = static_cast<double>(low) + (static_cast<double>(high) - low) * 32767.0 / 32768.0;
  // The slack covers float rounding of the range and of high. For the row from -1000 to -999.5 it
  // is about 1.0e-4, while the step back below high leaves an error near 4.6e-5.
  EXPECT_NEAR(top, exactTop, std::fabs(high - low) * 1e-6 + std::fabs(high) * 1e-7);
  EXPECT_LT(top, high);
  // Repeats the arithmetic without the step back, to see whether the plain result would have been
  // high itself.
  const float plainLastRounding = static_cast<float>(
      static_cast<double>(low) +
      static_cast<double>(static_cast<float>(32767.0 * static_cast<double>(high - low))) / 32768.0);
  // Guards the table: if a row's bounds are edited so that its flag no longer holds, the test says
  // so.
  EXPECT_EQ(plainLastRounding == high, row.roundsOntoHigh) << "the row no longer shows what it is for";
}

TEST_P(RandomRange, StaysInsideTheBoundsOverManyDraws) {
  const RangeRow& row = GetParam();
  const float low = std::fmin(row.a, row.b);
  const float high = std::fmax(row.a, row.b);
  ofSeedRandomWith(7);
  for (int i = 0; i < 100'000; ++i) {
    const float v = ofRandomRange(row.a, row.b);
    ASSERT_GE(v, low) << "draw " << i;
    // The upper bound is excluded, hence strictly less here but greater or equal for low.
    ASSERT_LT(v, high) << "draw " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, RandomRange, ::testing::ValuesIn(kRangeRows),
                         [](const ::testing::TestParamInfo<RangeRow>& info) {
                           std::string name;
                           // Test names may hold only letters and digits here, so the rest is
                           // dropped: "wide, below zero" becomes "widebelowzero". Rows must still
                           // differ after that, because names within a suite have to be unique.
                           for (const char* c = info.param.name; *c; ++c) {
                             // isalnum is undefined for negative values other than EOF, which a
                             // plain char can hold.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(RandomRangeEqualBounds, ReturnTheBoundWithoutDrawing) {
  const float bounds[] = {5.0f, 0.0f, -3.25f, 1e30f, -0.0f};
  for (float bound : bounds) {
    SCOPED_TRACE(bound);
    // Remember the seed's first draw, seed again and make the call. If the call drew nothing, the
    // next raw draw is still this one.
    const int fresh = firstDrawOf(4242);
    ofSeedRandomWith(4242);
    const float got = ofRandomRange(bound, bound);
    EXPECT_EQ(got, bound);
    // -0.0f compares equal to 0.0f, so only the sign bit shows that the bound came back unchanged.
    EXPECT_EQ(std::signbit(got), std::signbit(bound));
    EXPECT_EQ(nextRawDraw(), fresh) << "the generator moved on";
  }
}

TEST(RandomDraws, StayWithinFifteenBitsAndCoverThemUniformly) {
  ofSeedRandomWith(2024);
  // Both extremes start outside the 15-bit range, so the first draw replaces them.
  int lowest = 1 << 30;
  int highest = -1;
  int buckets[16] = {};
  constexpr int kDraws = 1'000'000;
  for (int i = 0; i < kDraws; ++i) {
    const float unit = ofRandomUnit();
    // Multiplying by 2^15 changes only the exponent, so a value that is a whole draw / 32768 comes
    // back as a whole number.
    const float scaled = unit * 32768.0f;
    ASSERT_EQ(scaled, std::floor(scaled)) << "not a whole draw / 32768 at " << i;
    const int draw = static_cast<int>(scaled);
    ASSERT_GE(draw, 0);
    ASSERT_LE(draw, 32767);
    lowest = std::min(lowest, draw);
    highest = std::max(highest, draw);
    // 32768 values over 16 buckets give 2048 each; draw 32767 falls in bucket 15.
    ++buckets[draw / 2048];
  }
  // A million draws miss a given value with probability e^-30: both ends show.
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 32767);
  for (int b = 0; b < 16; ++b) {
    // Each bucket should hold 62500 draws, and the slack is a twentieth of that, 3125.
    EXPECT_NEAR(buckets[b], kDraws / 16, kDraws / 16 / 20) << "bucket " << b;
  }
}

TEST(RandomDraws, UnitAndSignedScaleTheSameDraw) {
  ofSeedRandomWith(31337);
  std::vector<int> draws;
  for (int i = 0; i < 20'000; ++i) draws.push_back(nextRawDraw());
  ofSeedRandomWith(31337);
  for (int i = 0; i < 20'000; ++i) {
    const float v = ofRandomSigned();
    // Draw 0 maps to -1, 16384 to 0 and 32767 to 1 - 1/16384. All of these fit a float exactly, so
    // equality is fair.
    ASSERT_EQ(v, static_cast<float>(draws[i] / 16384.0 - 1.0)) << "draw " << i;
    ASSERT_GE(v, -1.0f);
    ASSERT_LT(v, 1.0f);
  }

  ofSeedRandomWith(seedWithFirstDraw(0));
  EXPECT_EQ(ofRandomSigned(), -1.0f);
  ofSeedRandomWith(seedWithFirstDraw(32767));
  EXPECT_EQ(ofRandomSigned(), 1.0f - 1.0f / 16384.0f);
  ofSeedRandomWith(seedWithFirstDraw(32767));
  EXPECT_EQ(ofRandomUnit(), 32767.0f / 32768.0f);
}

TEST(RandomDraws, SameSeedSameSequence) {
  ofSeedRandomWith(-17);
  std::vector<float> first;
  for (int i = 0; i < 100; ++i) first.push_back(ofRandomUnit());
  ofSeedRandomWith(-17);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ofRandomUnit(), first[i]) << "draw " << i;
}

TEST(RandomDraws, WindowCoordinatesWithoutAWindowAreZeroAndDrawNothing) {
  // With a window left open by another test, the coordinates below would draw and the test would
  // mean nothing.
  ASSERT_EQ(ofGetActiveWindow(), nullptr);
  const int fresh = firstDrawOf(555);
  ofSeedRandomWith(555);
  EXPECT_EQ(ofRandomX(), 0.0f);
  EXPECT_EQ(ofRandomY(), 0.0f);
  EXPECT_EQ(nextRawDraw(), fresh) << "a draw was consumed";
}

// ---- Clock -------------------------------------------------------------------

class Clock : public ::testing::Test {
 protected:
  void TearDown() override { fake::useRealClock(); }
};

struct ClockRow {
  const char* name;
  std::uint32_t restartAt;  // ms
  std::uint32_t advance;    // ms
  int millis;
  float seconds;
};

TEST_F(Clock, ElapsedTimeTable) {
  // Elapsed time is a 32-bit difference read as signed: 0xFFFFFF00 + 0x200 wraps to 0x100, yet the
  // difference is still 512. From 2^31 ms on it reads negative. Floats near 2147483 lie 0.25
  // apart, so 2147483.647 seconds becomes 2147483.75.
  const ClockRow rows[] = {
      {"a second and a half", 1000u, 1500u, 1500, 1.5f},
      {"nothing elapsed", 77u, 0u, 0, 0.0f},
      {"across the wrap", 0xFFFFFF00u, 0x200u, 512, 0.512f},
      {"one below the wrap", 0xFFFFFFFFu, 1u, 1, 0.001f},
      {"largest positive", 0u, 0x7FFFFFFFu, 2147483647, 2147483.75f},
      {"2^31 reads negative", 0u, 0x80000000u, -2147483647 - 1, -2147483.75f},
      {"2^31 across the wrap", 0xF0000000u, 0x80000000u, -2147483647 - 1, -2147483.75f},
      {"just short of a full wrap", 5u, 0xFFFFFFFFu, -1, -0.001f},
  };
  for (const ClockRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The fake reading has to be set before the restart, which takes it as the new start.
    fake::useFakeClock(row.restartAt);
    ofRestartClock();
    fake::advanceFakeMillis(row.advance);
    EXPECT_EQ(ofMillisSinceStart(), row.millis);
    EXPECT_EQ(ofSecondsSinceStart(), row.seconds);
  }
}

TEST_F(Clock, TickIsTheRawReading) {
  const std::uint32_t readings[] = {0u, 1500u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  for (std::uint32_t reading : readings) {
    SCOPED_TRACE(reading);
    fake::useFakeClock(reading);
    ofRestartClock();
    fake::advanceFakeMillis(10);
    // Compared as unsigned, so readings above 0x7FFFFFFF keep their value and 0xFFFFFFFF + 10
    // wraps to 9 on both sides. The restart above must not show in the result.
    EXPECT_EQ(static_cast<std::uint32_t>(ofTickMillis()), reading + 10u);
  }
}

TEST_F(Clock, RestartOnlyMovesTheStart) {
  fake::useFakeClock(10'000);
  ofRestartClock();
  fake::advanceFakeMillis(250);
  EXPECT_EQ(ofMillisSinceStart(), 250);
  EXPECT_EQ(ofMillisSinceStart(), 250) << "reading the clock must not restart it";
  ofRestartClock();
  EXPECT_EQ(ofMillisSinceStart(), 0);
  fake::advanceFakeMillis(40);
  EXPECT_EQ(ofMillisSinceStart(), 40);
}

TEST_F(Clock, PauseSleepsThroughThePlatform) {
  fake::useFakeClock(100);
  ofRestartClock();
  ofPauseMillis(25);
  EXPECT_EQ(fake::lastSleepMillis(), 25);
  EXPECT_EQ(ofMillisSinceStart(), 25);
}

// ---- Log ---------------------------------------------------------------------

class Log : public ::testing::Test {
 protected:
  // The threshold is shared by the process, and the first test below expects the initial value, so
  // each test has to put it back.
  void TearDown() override { ofSetLogThreshold(OF_WARNING); }
};

TEST_F(Log, InitialThresholdDropsNoticesAndWritesErrors) {
  EXPECT_EQ(ofGetLogThreshold(), OF_WARNING);
  StdoutCapture capture;
  ofWriteLog(OF_NOTICE, "%d", 3);
  ofWriteLog(OF_VERBOSE, "%d", 3);
  ofWriteLog(OF_ERROR, "%d", 3);
  EXPECT_EQ(capture.text(), "OF_ERROR: 3\n");
}

struct LogRow {
  const char* name;
  int threshold;
  int level;
  bool asText;          // ofWriteLogText("100%d done") instead of ofWriteLog("%s=%d", "x", 5)
  const char* written;  // exactly what appears on standard output
};

TEST_F(Log, LinesByLevelAndThreshold) {
  // A line is written when its level is at least the threshold, with no limit at either end: 7
  // passes 7 but not 8, and -1 passes -5 but not 0. Levels without a name are written without a
  // prefix.
  const LogRow rows[] = {
      {"verbose", OF_VERBOSE, OF_VERBOSE, false, "OF_VERBOSE: x=5\n"},
      {"notice", OF_VERBOSE, OF_NOTICE, false, "OF_NOTICE: x=5\n"},
      {"warning", OF_VERBOSE, OF_WARNING, false, "OF_WARNING: x=5\n"},
      {"error", OF_VERBOSE, OF_ERROR, false, "OF_ERROR: x=5\n"},
      {"fatal error", OF_VERBOSE, OF_FATAL_ERROR, false, "OF_FATAL_ERROR: x=5\n"},
      {"at the threshold", OF_ERROR, OF_ERROR, false, "OF_ERROR: x=5\n"},
      {"below the threshold", OF_ERROR, OF_WARNING, false, ""},
      {"fatal below a high threshold", 5, OF_FATAL_ERROR, false, ""},
      {"level 5 has no prefix", OF_VERBOSE, 5, false, "x=5\n"},
      {"level 7 under threshold 0", OF_VERBOSE, 7, false, "x=5\n"},
      {"level 7 under threshold 7", 7, 7, false, "x=5\n"},
      {"level 7 under threshold 8", 8, 7, false, ""},
      {"negative level, lower threshold", -5, -1, false, "x=5\n"},
      {"negative level, threshold 0", OF_VERBOSE, -1, false, ""},
      {"text keeps percent signs", OF_WARNING, OF_ERROR, true, "OF_ERROR: 100%d done\n"},
      {"text below the threshold", OF_WARNING, OF_NOTICE, true, ""},
      {"text, level 7", 7, 7, true, "100%d done\n"},
      {"text, level 7 under threshold 8", 8, 7, true, ""},
  };
  for (const LogRow& row : rows) {
    SCOPED_TRACE(row.name);
    ofSetLogThreshold(row.threshold);
    StdoutCapture capture;
    if (row.asText) {
      // The text must not be treated as a format: its %d has no argument and has to appear as it
      // is.
      ofWriteLogText(row.level, "100%d done");
    } else {
      ofWriteLog(row.level, "%s=%d", "x", 5);
    }
    // text() restores standard output before the comparison, so a failure message reaches the real
    // output and not the file.
    EXPECT_EQ(capture.text(), row.written);
  }
}

TEST_F(Log, EmptyMessagesStillEndTheLine) {
  StdoutCapture capture;
  ofWriteLog(OF_ERROR, "%s", "");
  ofWriteLogText(OF_WARNING, "");
  EXPECT_EQ(capture.text(), "OF_ERROR: \nOF_WARNING: \n");
}

TEST_F(Log, WritesWholeTextsAndLinesAfterWhatStdioHolds) {
  StdoutCapture capture;
  std::printf("unflushed ");  // the program's own output comes first
  // The explicit length keeps both zero bytes; built from the literal alone, the string would end
  // after "a".
  ofWriteLogText(OF_ERROR, std::string("a\0b\0", 4));
  const std::string longText(5000, 'x');  // beyond any buffer on the stack
  ofWriteLog(OF_WARNING, "%s|%c|", longText.c_str(), '\0');
  // The 25 bytes are 10 for "unflushed ", 10 for the prefix, 4 of text and the newline. The count
  // is needed because of the embedded zeros.
  EXPECT_EQ(capture.text(), std::string("unflushed OF_ERROR: a\0b\0\n", 25) + "OF_WARNING: " + longText +
                                std::string("|\0|\n", 4));
}

TEST_F(Log, EveryLineArrivesThroughAFullNonBlockingPipe) {
  // A slow reader behind a non-blocking standard output: each write that
  // finds the pipe full fails with EAGAIN, where stdio drops what it holds.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Reads the current flags first, so that adding O_NONBLOCK leaves the others as they were.
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  // Descriptor 1 is now the only write end. With this one left open, the reader would never see
  // the end of the pipe and the join would hang.
  close(ends[1]);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n;
    // read returns 0 once the last write end is closed and the pipe is drained, which ends the
    // thread.
    while ((n = read(ends[0], chunk, sizeof chunk)) > 0) {
      received.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  constexpr int kLines = 2000;
  const std::string padding(1000, '.');
  // About 2 MB in all, read in chunks of at most 4096 bytes with a pause after each, so the writer
  // gets ahead and fills the pipe.
  for (int i = 0; i < kLines; ++i) ofWriteLog(OF_WARNING, "line %d %s", i, padding.c_str());
  dup2(saved, STDOUT_FILENO);  // the reader sees the end of the pipe
  close(saved);
  // The reader appends to received without a lock, so the string may be used only after the join.
  reader.join();
  close(ends[0]);

  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += "OF_WARNING: line " + std::to_string(i) + " " + padding + "\n";
  ASSERT_EQ(received.size(), expected.size());
  // Compared as a plain condition, so that a mismatch does not print two strings of about 2 MB
  // each.
  EXPECT_TRUE(received == expected);
}

// ---- Console tint ------------------------------------------------------------

struct EscapeRow {
  std::uint16_t attribute;
  const char* escape;
};

TEST(ConsoleTint, AttributeWordsMapToAnsiColours) {
  // The low four bits are the foreground and the next four the background, each with blue 1, green
  // 2, red 4 and bright 8. ANSI counts red as 1 and blue as 4, so those two trade places. 0x1F
  // gives bright white, 97, on blue, 44.
  const EscapeRow rows[] = {
      {0x07, "\x1b[0;37;40m"},    // grey on black, the console default
      {0x00, "\x1b[0;30;40m"},
      {0x01, "\x1b[0;34;40m"},    // blue
      {0x02, "\x1b[0;32;40m"},    // green
      {0x04, "\x1b[0;31;40m"},    // red
      {0x03, "\x1b[0;36;40m"},    // blue + green = cyan
      {0x05, "\x1b[0;35;40m"},    // blue + red = magenta
      {0x06, "\x1b[0;33;40m"},    // green + red = yellow
      {0x0C, "\x1b[0;91;40m"},    // bright red
      {0x0F, "\x1b[0;97;40m"},    // bright white
      {0x1F, "\x1b[0;97;44m"},    // bright white on blue
      {0x2A, "\x1b[0;92;42m"},    // bright green on green
      {0x47, "\x1b[0;37;41m"},    // grey on red
      {0x80, "\x1b[0;30;100m"},   // bright black background
      {0xF0, "\x1b[0;30;107m"},   // black on bright white
      {0xFF, "\x1b[0;97;107m"},
      {0xFF07, "\x1b[0;37;40m"},  // bits above the colour byte carry no colour
  };
  for (const EscapeRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << "attribute 0x" << std::hex << row.attribute);
    // The longest escape in the table is 11 characters and a terminator, well within the buffer.
    char out[32] = {};
    easel::platform::consoleEscape(row.attribute, out);
    EXPECT_STREQ(out, row.escape);
  }
}

class ConsoleTintOutput : public ::testing::Test {
 protected:
  // -1 hands the decision back to the real terminal test, so no forced answer stays behind for
  // later tests.
  void TearDown() override { fake::forceTerminal(-1); }
};

TEST_F(ConsoleTintOutput, NothingWhenStdoutIsNotATerminal) {
  // Both ways to get "not a terminal": the real test, which sees the capture file, and the forced
  // answer.
  for (int mode : {-1, 0}) {
    SCOPED_TRACE(mode == -1 ? "real terminal test on a file" : "forced off");
    fake::forceTerminal(mode);
    StdoutCapture capture;
    ofTintConsole(0x0C);
    ofUntintConsole();
    EXPECT_EQ(capture.text(), "");
  }
}

TEST_F(ConsoleTintOutput, EscapesOnATerminalAndNoneInLogLines) {
  // Forced on, because the capture file would otherwise turn the tint off.
  fake::forceTerminal(1);
  StdoutCapture capture;
  ofTintConsole(0x1F);
  ofWriteLog(OF_ERROR, "%d", 3);
  ofUntintConsole();
  // The colour comes first, then the log line with no escape of its own, then the reset after the
  // newline. The order shows that tint and log output do not overtake each other.
  EXPECT_EQ(capture.text(), "\x1b[0;97;44mOF_ERROR: 3\n\x1b[0m");
}

}  // namespace
