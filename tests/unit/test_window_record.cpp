// The window module's rules that need no window: where a caption too long
// for X is cut, what a run reset gives back, what constructing a window
// object resets before any window is open, and the display pass's timing
// step handed its timestamps.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

#include "easel.h"
#include "frame/glut_window_driver.h"
#include "frame/glut_window_internal.h"
#include "frame/platform.h"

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

// ---- The run reset -------------------------------------------------------------

using State = easel::GlutWindowState;

// Every field of each part of the record, in order, with its name. The
// structured bindings must name every member, so a field added to a part
// stops this file from compiling until it is listed here, and the tests
// below then cover it.
auto fields(State::Run& r) {
  auto& [framesDrawn, passesSinceReshape, fpsEstimate, lastInterval, prevPassMillis, passTimed, pacingOn, periodMillis,
         tickMillis, screenMode, modeChangePending, autoProjection, lastButton, frameOwed, periodOpen] = r;
  return std::tie(framesDrawn, passesSinceReshape, fpsEstimate, lastInterval, prevPassMillis, passTimed, pacingOn,
                  periodMillis, tickMillis, screenMode, modeChangePending, autoProjection, lastButton, frameOwed,
                  periodOpen);
}
constexpr const char* kRunFields[] = {"framesDrawn",  "passesSinceReshape", "fpsEstimate", "lastInterval",
                                      "prevPassMillis", "passTimed",         "pacingOn",    "periodMillis",
                                      "tickMillis",    "screenMode",        "modeChangePending",
                                      "autoProjection", "lastButton",        "frameOwed",   "periodOpen"};

auto fields(State::FullScreenMemory& m) {
  auto& [savedX, savedY, windowedWidth, windowedHeight, fullScreenEntered] = m;
  return std::tie(savedX, savedY, windowedWidth, windowedHeight, fullScreenEntered);
}
constexpr const char* kFullScreenFields[] = {"savedX", "savedY", "windowedWidth", "windowedHeight",
                                             "fullScreenEntered"};

auto fields(State::Window& w) {
  auto& [clientWidth, clientHeight, attachedApp, nativeWindow, windowOpen, drawableTooLarge, largestWidth,
         largestHeight, lastOriginX, lastOriginY, lastDisplayWidth, lastDisplayHeight, drawingToFront, passDrawing,
         sizeInDoubt, caption, titleHeld] = w;
  return std::tie(clientWidth, clientHeight, attachedApp, nativeWindow, windowOpen, drawableTooLarge, largestWidth,
                  largestHeight, lastOriginX, lastOriginY, lastDisplayWidth, lastDisplayHeight, drawingToFront,
                  passDrawing, sizeInDoubt, caption, titleHeld);
}
constexpr const char* kWindowFields[] = {"clientWidth",      "clientHeight",     "attachedApp",  "nativeWindow",
                                         "windowOpen",       "drawableTooLarge", "largestWidth", "largestHeight",
                                         "lastOriginX",      "lastOriginY",      "lastDisplayWidth",
                                         "lastDisplayHeight", "drawingToFront",   "passDrawing",  "sizeInDoubt",
                                         "caption",          "titleHeld"};

template <class Part, std::size_t N>
constexpr bool namesEveryField(const char* const (&)[N]) {
  return std::tuple_size<decltype(fields(std::declval<Part&>()))>::value == N;
}
static_assert(namesEveryField<State::Run>(kRunFields), "a name for every run field");
static_assert(namesEveryField<State::FullScreenMemory>(kFullScreenFields), "a name for every full-screen field");
static_assert(namesEveryField<State::Window>(kWindowFields), "a name for every window field");

// A value unlike the one the field holds.
void disturb(bool& field) { field = !field; }
template <class T>
void disturb(T*& field) {
  static T stand;
  field = &stand;
}
void disturb(std::string& field) { field += "~"; }
template <class T>
void disturb(T& field) {
  field = static_cast<T>(field + 7);
}

template <class Part>
void disturbAll(Part& part) {
  std::apply([](auto&... field) { (disturb(field), ...); }, fields(part));
}

template <class T>
void expectField(const T& got, const T& wanted, bool same, const char* name) {
  if (same) {
    EXPECT_EQ(got, wanted) << name;
  } else {
    EXPECT_NE(got, wanted) << name;
  }
}

// Compares two parts field by field; `same` false expects every field to
// differ (the disturbed record, before the reset).
template <class Part, std::size_t N, std::size_t... I>
void expectFields(Part& got, Part& wanted, bool same, const char* const (&names)[N], std::index_sequence<I...>) {
  const auto a = fields(got);
  const auto b = fields(wanted);
  (expectField(std::get<I>(a), std::get<I>(b), same, names[I]), ...);
}
template <class Part, std::size_t N>
void expectSame(Part got, Part wanted, const char* const (&names)[N]) {
  expectFields(got, wanted, true, names, std::make_index_sequence<N>());
}
template <class Part, std::size_t N>
void expectAllDiffer(Part got, Part wanted, const char* const (&names)[N]) {
  expectFields(got, wanted, false, names, std::make_index_sequence<N>());
}

// Gives the process's record back as it was, whatever a test left in it.
class SavedWindowRecord : public ::testing::Test {
 protected:
  void SetUp() override { saved = easel::glutWindowState(); }
  void TearDown() override { easel::glutWindowState() = saved; }
  State saved;
};

class RunReset : public SavedWindowRecord, public ::testing::WithParamInterface<bool> {};

// A record whose every field differs from a fresh one's; `windowOpen` as given.
State disturbedRecord(bool windowOpen) {
  State s;
  disturbAll(s.run);
  disturbAll(s.fullScreen);
  disturbAll(s.window);
  s.window.windowOpen = windowOpen;
  return s;
}

TEST_P(RunReset, GivesEveryRunFieldItsFreshValueAndLeavesTheWindowAlone) {
  const bool windowOpen = GetParam();
  const State fresh;
  const State before = disturbedRecord(windowOpen);
  // Each field must start out different, or the reset could not be seen.
  expectAllDiffer(before.run, fresh.run, kRunFields);
  expectAllDiffer(before.fullScreen, fresh.fullScreen, kFullScreenFields);

  State& s = easel::glutWindowState();
  s = before;
  s.resetRun();

  expectSame(s.run, fresh.run, kRunFields);
  // Full screen's memory goes only while no window is open: once one is, it
  // describes that window.
  expectSame(s.fullScreen, windowOpen ? before.fullScreen : fresh.fullScreen, kFullScreenFields);
  expectSame(s.window, before.window, kWindowFields);
}

INSTANTIATE_TEST_SUITE_P(WindowOpen, RunReset, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WindowOpen" : "NoWindowYet");
                         });

// What a window object's construction resets, with no window open yet.
class WindowConstructionBeforeAnyWindow : public SavedWindowRecord {};

TEST_F(WindowConstructionBeforeAnyWindow, AlsoForgetsTheWindowedSizeAndSavedPosition) {
  ASSERT_FALSE(saved.window.windowOpen) << "this binary never opens a window";
  const State fresh;
  State& s = easel::glutWindowState();
  s = disturbedRecord(false);
  const State::Window window = s.window;

  const ofAppGlutWindow constructed;

  expectSame(s.run, fresh.run, kRunFields);
  expectSame(s.fullScreen, fresh.fullScreen, kFullScreenFields);
  expectSame(s.window, window, kWindowFields);
}

// ---- Pass timing, handed its timestamps ----------------------------------------

struct TimingRow {
  const char* name;
  bool timedBefore;              // a pass has been timed since the clock restart
  std::uint64_t previousMillis;  // clock reading at the previous pass (or the restart)
  std::uint64_t nowMillis;
  float estimate;     // before
  float expected;     // after
  double interval;    // seconds
};
void PrintTo(const TimingRow& row, std::ostream* out) { *out << row.name; }

class PassTimingStep : public SavedWindowRecord, public ::testing::WithParamInterface<TimingRow> {
 protected:
  void TearDown() override {
    SavedWindowRecord::TearDown();
    easel::platform::testing::useRealClock();
    ofRestartClock();
  }
};

TEST_P(PassTimingStep, MovesTheEstimateAndKeepsTheReading) {
  const TimingRow& row = GetParam();
  easel::platform::testing::useFakeClock(row.timedBefore ? 1 : row.previousMillis);
  ofRestartClock();
  easel::GlutWindowState::Run& run = easel::glutWindowState().run;
  run.passTimed = row.timedBefore;
  run.prevPassMillis = row.timedBefore ? static_cast<std::uint32_t>(row.previousMillis) : 0;
  run.fpsEstimate = row.estimate;

  easel::glut::recordPassTiming(static_cast<std::uint32_t>(row.nowMillis));

  EXPECT_EQ(run.fpsEstimate, row.expected);
  EXPECT_DOUBLE_EQ(run.lastInterval, row.interval);
  EXPECT_EQ(run.prevPassMillis, static_cast<std::uint32_t>(row.nowMillis));
  EXPECT_TRUE(run.passTimed);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PassTimingStep,
    ::testing::Values(TimingRow{"sixtyThenTwentyMillisGivesFiftyNine", true, 5000, 5020, 60.0f, 59.0f, 0.02},
                      TimingRow{"firstPassMeasuresFromTheRestart", false, 70000, 70250, 60.0f,
                                0.9f * 60.0f + 0.1f * 4.0f, 0.25},
                      TimingRow{"noTimePassedLeavesTheEstimate", true, 5000, 5000, 47.5f, 47.5f, 0.0},
                      TimingRow{"oneMillisecondCountsInFull", true, 5000, 5001, 47.5f, 0.9f * 47.5f + 0.1f * 1000.0f, 0.001},
                      TimingRow{"acrossTheCountersWrap", true, 4294967286u, 10, 60.0f, 59.0f, 0.02}),
    [](const ::testing::TestParamInfo<TimingRow>& info) { return std::string(info.param.name); });

}  // namespace
