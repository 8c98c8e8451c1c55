// The forwarding operations: with no active window they answer zero and do
// nothing; with one, each reaches exactly its own window operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "easel.h"

namespace {

// Checks the free window functions in two states: with no active window, and with a recording
// window that they forward to. JournalWindow turns each virtual call into one string in its public
// journal, and the Forwarding fixture opens it as the active window and empties the journal before
// a test body runs. Tests then call a free function and compare both its answer and the whole
// journal. The active window is state shared by the whole process, so the fixture's teardown
// clears it, and the test here relies on finding none.
TEST(NoWindow, ForwardingQueriesReturnZero) {
  // A fatal assertion, because the zeros expected below mean nothing if some window is still
  // active.
  ASSERT_EQ(ofGetActiveWindow(), nullptr);
  EXPECT_EQ(ofGetFramesDrawn(), 0);
  EXPECT_EQ(ofGetFpsEstimate(), 0.0f);
  EXPECT_EQ(ofGetLastInterval(), 0.0);
  EXPECT_EQ(ofWindowWidth(), 0);
  EXPECT_EQ(ofWindowHeight(), 0);
  EXPECT_EQ(ofWindowLeft(), 0);
  EXPECT_EQ(ofWindowTop(), 0);
  EXPECT_EQ(ofDisplayWidth(), 0);
  EXPECT_EQ(ofDisplayHeight(), 0);
  EXPECT_EQ(ofGetScreenMode(), 0);
  // The commands have nowhere to go; they must simply return.
  ofSetCaption("ignored");
  ofSetTargetRate(60);
  ofHidePointer();
  ofShowPointer();
  ofPlaceWindowAt(1, 2);
  ofResizeWindowTo(3, 4);
  ofEnableAutoProjection();
  ofDisableAutoProjection();
  ofChooseFullScreen(true);
  ofFlipFullScreen();
  // Still zero after full screen was both chosen and flipped: without a window the request leaves
  // no trace in the answer.
  EXPECT_EQ(ofGetScreenMode(), 0);
  EXPECT_EQ(ofGetActiveWindow(), nullptr);
}

// Journals every call with its arguments and answers fixed values whose
// fractions show how the forwarders convert them.
class JournalWindow : public ofAppBaseWindow {
 public:
  void open(int w, int h, int mode) override { note("open " + ints({w, h, mode})); }
  void installCallbacks() override { note("installCallbacks"); }
  void runLoop(ofBaseApp*) override { note("runLoop"); }
  void hidePointer() override { note("hidePointer"); }
  void showPointer() override { note("showPointer"); }
  void placeAt(int x, int y) override { note("placeAt " + ints({x, y})); }
  void resizeTo(int w, int h) override { note("resizeTo " + ints({w, h})); }
  // The comma operator journals the call first and then yields the fixed answer, so one return
  // statement does both. The other getters work the same way.
  int getFramesDrawn() override { return note("getFramesDrawn"), 42; }
  float getFpsEstimate() override { return note("getFpsEstimate"), 59.5f; }
  double getLastInterval() override { return note("getLastInterval"), 0.0166; }
  // -3.7 tells truncation (-3) from floor or rounding (-4), and 12.9 tells truncation (12) from
  // rounding (13).
  ofPoint getOrigin() override { return note("getOrigin"), ofPoint(-3.7f, 12.9f); }
  ofPoint getClientSize() override { return note("getClientSize"), ofPoint(640.99f, 480.5f); }
  // A height of -0.9 truncates to 0, while floor or rounding would give -1.
  ofPoint getDisplaySize() override { return note("getDisplaySize"), ofPoint(1280.6f, -0.9f); }
  void setTargetRate(float fps) override {
    char text[64];
    // Nine significant digits are enough to tell any two floats apart, so the journal shows the
    // exact float that arrived, and whole rates such as 30 still print without a fraction.
    std::snprintf(text, sizeof text, "setTargetRate %.9g", fps);
    note(text);
  }
  // The quotes keep an empty caption visible in the journal, as setCaption ''.
  void setCaption(const std::string& caption) override { note("setCaption '" + caption + "'"); }
  int getScreenMode() override { return note("getScreenMode"), OF_SCREEN_GAME; }
  void chooseFullScreen(bool full) override { note(std::string("chooseFullScreen ") + (full ? "true" : "false")); }
  void flipFullScreen() override { note("flipFullScreen"); }
  void enableAutoProjection() override { note("enableAutoProjection"); }
  void disableAutoProjection() override { note("disableAutoProjection"); }

  std::vector<std::string> calls;

 private:
  void note(const std::string& call) { calls.push_back(call); }
  // Joins the numbers with single spaces: the separator is left out while the result is still
  // empty, so {-10, 20} becomes "-10 20".
  static std::string ints(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
  }
};

class Forwarding : public ::testing::Test {
 protected:
  void SetUp() override {
    ofOpenWindow(&window, 500, 300, OF_SCREEN_WINDOW);
    ASSERT_EQ(ofGetActiveWindow(), &window);
    // Comparing the whole journal shows that opening made this one call and no other.
    ASSERT_EQ(window.calls, std::vector<std::string>{"open 500 300 0"});
    // Drops the open entry, so that a test sees just the calls it causes itself.
    window.calls.clear();
  }
  // The window lives in the fixture: leave no dangling active window behind.
  void TearDown() override { ofOpenWindow(nullptr, 0, 0, OF_SCREEN_WINDOW); }
  JournalWindow window;
};

struct ForwardRow {
  const char* name;
  std::function<double()> call;  // the forwarding function; commands return 0
  const char* windowCall;        // the one call the window must see
  // A double holds every int and float exactly, so one column can serve both kinds of answer and
  // be compared without a tolerance.
  double result;
};

TEST_F(Forwarding, EachOperationReachesExactlyItsWindowCall) {
  // Commands return void, hence the "call, 0" form in their lambdas. The rate 16777217 is 2^24 +
  // 1, which float cannot hold, so it reaches the window as 16777216.
  const ForwardRow rows[] = {
      {"frames drawn", [] { return ofGetFramesDrawn(); }, "getFramesDrawn", 42},
      {"fps estimate", [] { return ofGetFpsEstimate(); }, "getFpsEstimate", 59.5},
      {"last interval", [] { return ofGetLastInterval(); }, "getLastInterval", 0.0166},
      {"window left truncates toward zero", [] { return ofWindowLeft(); }, "getOrigin", -3},
      {"window top", [] { return ofWindowTop(); }, "getOrigin", 12},
      {"display width", [] { return ofDisplayWidth(); }, "getDisplaySize", 1280},
      {"display height truncates toward zero", [] { return ofDisplayHeight(); }, "getDisplaySize", 0},
      {"window width", [] { return ofWindowWidth(); }, "getClientSize", 640},
      {"window height", [] { return ofWindowHeight(); }, "getClientSize", 480},
      {"screen mode", [] { return ofGetScreenMode(); }, "getScreenMode", OF_SCREEN_GAME},
      {"target rate as float", [] { return ofSetTargetRate(30), 0; }, "setTargetRate 30", 0},
      {"target rate beyond float precision", [] { return ofSetTargetRate(16777217), 0; },
       "setTargetRate 16777216", 0},
      {"target rate zero", [] { return ofSetTargetRate(0), 0; }, "setTargetRate 0", 0},
      {"hide pointer", [] { return ofHidePointer(), 0; }, "hidePointer", 0},
      {"show pointer", [] { return ofShowPointer(), 0; }, "showPointer", 0},
      {"place window", [] { return ofPlaceWindowAt(-10, 20), 0; }, "placeAt -10 20", 0},
      {"resize window", [] { return ofResizeWindowTo(800, 600), 0; }, "resizeTo 800 600", 0},
      {"auto projection on", [] { return ofEnableAutoProjection(), 0; }, "enableAutoProjection", 0},
      {"auto projection off", [] { return ofDisableAutoProjection(), 0; }, "disableAutoProjection", 0},
      {"flip full screen", [] { return ofFlipFullScreen(), 0; }, "flipFullScreen", 0},
      {"choose full screen", [] { return ofChooseFullScreen(true), 0; }, "chooseFullScreen true", 0},
      {"choose window", [] { return ofChooseFullScreen(false), 0; }, "chooseFullScreen false", 0},
      {"caption", [] { return ofSetCaption("hello, world"), 0; }, "setCaption 'hello, world'", 0},
      {"empty caption", [] { return ofSetCaption(""), 0; }, "setCaption ''", 0},
  };
  for (const ForwardRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one window, so entries from the row before must go first.
    window.calls.clear();
    EXPECT_EQ(row.call(), row.result);
    EXPECT_EQ(window.calls, std::vector<std::string>{row.windowCall});
  }
}

TEST_F(Forwarding, CaptionIsACopyAndNullIsIgnored) {
  char caption[] = "first";
  ofSetCaption(caption);
  // Changes the caller's buffer after the call; the journal entry must keep the lower-case text.
  caption[0] = 'F';
  EXPECT_EQ(window.calls, std::vector<std::string>{"setCaption 'first'"});
  window.calls.clear();
  // The window operation takes a string reference, which cannot stand for null, so the call has to
  // stop in the forwarder.
  ofSetCaption(nullptr);
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(Forwarding, RandomCoordinatesSpanTheWindowSize) {
  // Width 640.99 truncates to 640 and height 480.5 to 480 before the draw.
  ofSeedRandomWith(77);
  const float x = ofRandomX();
  const float y = ofRandomY();
  // Seeding again replays the same draws. The ranges below must be asked for in the same order, x
  // then y, because each uses up one draw.
  ofSeedRandomWith(77);
  EXPECT_EQ(x, ofRandomRange(0.0f, 640.0f));
  EXPECT_EQ(y, ofRandomRange(0.0f, 480.0f));
  EXPECT_EQ(window.calls, (std::vector<std::string>{"getClientSize", "getClientSize"}));
}

}  // namespace
