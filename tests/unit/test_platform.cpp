// The platform seam without a window: extension-list matching, the swap
// interval without a context, the sleep under the fake clock and the one
// process-ending path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "frame/platform.h"

namespace {

namespace platform = easel::platform;
namespace fake = easel::platform::testing;

// Exercises the platform layer directly, with no window and no graphics context. Extension
// matching is a table of lists and tokens, and the swap interval is asked for where no context
// exists. The sleep tests replace the process-wide clock with a fake one that is moved by hand or
// by sleeping, so their fixture puts the real clock back after each test.
struct TokenRow {
  const char* name;
  const char* list;
  const char* token;
  bool found;
};

TEST(ExtensionToken, MatchesWholeTokensOnly) {
  const char* swap = "GLX_EXT_swap_control";
  // The _tear name begins with the wanted one, so a plain substring search would accept it. The
  // row with the real token after it also requires the search to go on past that false hit. Null
  // or empty input on either side counts as not found.
  const TokenRow rows[] = {
      {"alone", "GLX_EXT_swap_control", swap, true},
      {"first", "GLX_EXT_swap_control GLX_ARB_create_context", swap, true},
      {"middle", "GLX_ARB_create_context GLX_EXT_swap_control GLX_MESA_query_renderer", swap, true},
      {"last", "GLX_ARB_create_context GLX_EXT_swap_control", swap, true},
      {"trailing space", "GLX_ARB_create_context GLX_EXT_swap_control ", swap, true},
      {"doubled spaces", "  GLX_EXT_swap_control  ", swap, true},
      {"longer token alone", "GLX_EXT_swap_control_tear", swap, false},
      {"longer token, then the real one", "GLX_EXT_swap_control_tear GLX_EXT_swap_control", swap, true},
      {"longer token among others", "GLX_ARB_multisample GLX_EXT_swap_control_tear GLX_SGI_make_current_read", swap,
       false},
      {"token with a prefix", "XGLX_EXT_swap_control", swap, false},
      {"prefixed and extended", "GLX_ARB_a XGLX_EXT_swap_control GLX_EXT_swap_control_tear", swap, false},
      {"two glued together", "GLX_EXT_swap_controlGLX_EXT_swap_control", swap, false},
      {"list shorter than the name", "GLX_EXT_swap", swap, false},
      {"case matters", "glx_ext_swap_control", swap, false},
      {"a different extension", "GLX_MESA_swap_control", swap, false},
      {"MESA in a list", "GLX_EXT_visual_info GLX_MESA_swap_control GLX_OML_sync_control",
       "GLX_MESA_swap_control", true},
      {"null list", nullptr, swap, false},
      {"null name", "GLX_EXT_swap_control", nullptr, false},
      {"empty list", "", swap, false},
      {"empty name", "GLX_EXT_swap_control GLX_ARB_a", "", false},
      {"empty name, empty list", "", "", false},
  };
  for (const TokenRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platform::hasExtensionToken(row.list, row.token), row.found);
  }
}

TEST(SwapInterval, WithoutAContextNothingIsCalled) {
  for (int interval : {1, 0, -1}) {
    SCOPED_TRACE(interval);
    EXPECT_EQ(platform::setSwapInterval(interval), platform::SwapControl::Missing);
  }
}

class Sleep : public ::testing::Test {
 protected:
  // Runs even when an assertion ends the test early, so a fake clock cannot leak into later tests.
  void TearDown() override { fake::useRealClock(); }
};

TEST_F(Sleep, FakeClockRecordsEachRequestAndAdvancesOnlyForPositiveOnes) {
  fake::useFakeClock(1000);
  // -1 stands for no sleep so far, but it is also a request that could be recorded, so the count
  // is checked as well.
  EXPECT_EQ(fake::lastSleepMillis(), -1);
  EXPECT_EQ(fake::sleepCount(), 0);

  struct Step {
    int request;
    std::uint32_t clockAfter;
  };
  // The 16 takes the clock from 1000 to 1016. Zero and negative requests are recorded yet leave it
  // there, INT_MIN included, which would be a huge step if read as unsigned. Then 1 and 250 lead
  // to 1267.
  const Step steps[] = {{16, 1016}, {0, 1016}, {-5, 1016}, {INT_MIN, 1016}, {1, 1017}, {250, 1267}};
  int count = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    platform::sleepMillis(step.request);
    ++count;
    EXPECT_EQ(fake::lastSleepMillis(), step.request);
    EXPECT_EQ(fake::sleepCount(), count);
    EXPECT_EQ(platform::nowMillis(), step.clockAfter);
  }
}

TEST_F(Sleep, FakeClockCanBeSetAndWraps) {
  fake::useFakeClock(0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 passes 2^32 and keeps the low 32 bits, 0x10.
  platform::sleepMillis(0x20);
  EXPECT_EQ(platform::nowMillis(), 0x10u);
  fake::setFakeMillis(42);
  EXPECT_EQ(platform::nowMillis(), 42u);
  fake::advanceFakeMillis(8);
  EXPECT_EQ(platform::nowMillis(), 50u);
}

TEST_F(Sleep, RealSleepWaitsAtLeastTheRequestOnTheRealClock) {
  fake::useFakeClock(5);
  fake::useRealClock();
  EXPECT_EQ(fake::sleepCount(), 0) << "the real clock keeps no fake bookkeeping";
  // Only a lower bound: a slow machine may sleep longer, never shorter.
  const std::uint32_t before = platform::nowMillis();
  platform::sleepMillis(3);
  const std::uint32_t after = platform::nowMillis();
  // The unsigned difference stays right even if the clock wraps between the two readings.
  EXPECT_GE(after - before, 3u);
  EXPECT_EQ(fake::sleepCount(), 0);
}

}  // namespace
