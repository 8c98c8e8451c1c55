// Input dispatch driven the way GLUT drives it: the static callbacks are
// called directly, with a recording application attached through the window
// state record, and the journal of handler calls and events is compared.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "easel.h"
#include "frame/glut_window_internal.h"
#include "support/recording_app.h"

namespace {

using easel_test::EventRecorder;
using easel_test::Journal;
using easel_test::RecordingApp;

// The frame's forwarding functions (ofWindowWidth among them) reach the GLUT
// window's state record, but GLUT itself is never initialised here.
class WindowWithoutGlut : public ofAppGlutWindow {
 public:
  // The empty overrides let ofOpenWindow and ofStartApp run with no GLUT behind them. Since
  // runLoop returns at once, ofStartApp comes back to its caller and the test can go on to call
  // the callbacks itself.
  void open(int, int, int) override {}
  void installCallbacks() override {}
  void runLoop(ofBaseApp*) override {}
};

// A callback that ended the process in the middle of a row would otherwise
// look like a passing test (exit status 0).
bool rowRunning = false;
// Outside a row it returns at once, so the normal end of the test binary keeps its own status.
// Inside a row it leaves through _Exit, because an exit handler must not call exit again; _Exit
// flushes no stdio buffers, which standard error does not need.
void failIfExitDuringRow() {
  if (!rowRunning) return;
  std::fputs("the process ended while input was being dispatched\n", stderr);
  std::_Exit(1);
}

using Call = std::function<void()>;

// The arguments are captured by value: the call is stored in a row and made later, long after the
// parameters are gone.
Call hover(int x, int y) {
  return [=] { easel::glut::hoverCallback(x, y); };
}
Call drag(int x, int y) {
  return [=] { easel::glut::dragCallback(x, y); };
}
// Both numbers go through as plain ints, so a row can also send a state that is neither GLUT_DOWN
// nor GLUT_UP, such as 7.
Call button(int b, int buttonState, int x, int y) {
  return [=] { easel::glut::buttonCallback(b, buttonState, x, y); };
}
// The cast gives the callback's own argument type, so 200 arrives as 200 and not as a negative
// char. The pointer position 1,2 differs from the application's starting 0,0, so a key callback
// that stored it would change the state line.
Call charDown(int character) {
  return [=] { easel::glut::charDownCallback(static_cast<unsigned char>(character), 1, 2); };
}
Call charUp(int character) {
  return [=] { easel::glut::charUpCallback(static_cast<unsigned char>(character), 1, 2); };
}
// The code is GLUT's own, without bit 8. The callback adds it: GLUT_KEY_F1 is 1 and has to arrive
// as 256 + 1 = 257.
Call specialDown(int code) {
  return [=] { easel::glut::specialDownCallback(code, 1, 2); };
}
Call specialUp(int code) {
  return [=] { easel::glut::specialUpCallback(code, 1, 2); };
}
Call reshape(int w, int h) {
  return [=] { easel::glut::reshapeCallback(w, h); };
}

struct DispatchRow {
  const char* name;
  // Zero stands for the time before the first display pass, when mouse input is dropped. The type
  // has 64 bits so that a row can hold 2^31 + 5, which would turn negative if it were narrowed to
  // a 32-bit int.
  std::uint64_t framesDrawn;
  bool withApp;
  // Made in order on the same state record, so a later call sees what an earlier one stored: a
  // press of button 2 makes the next drag report 2.
  std::vector<Call> calls;
  // Every row ends with a "state" line the test appends: the application's
  // mouseX/mouseY (or "-" without one), lastButton, passesSinceReshape and
  // the drawable size.
  std::vector<std::string> expected;
};

// Values each row starts from, chosen so that "left unchanged" is visible.
constexpr int kStartButton = GLUT_MIDDLE_BUTTON;
// Not zero, so that the reset to 0 by a reshape can be told from a count nobody touched.
constexpr int kStartPasses = 5;
constexpr int kStartSize = 500;

// Reads the global state record, so it has to be called before another window is constructed. A
// row with one hover to 10,20 gives "state mouse=10,20 lastButton=1 passes=5 client=500x500",
// where only the mouse part differs from the starting values.
std::string stateLine(const ofBaseApp* app) {
  const easel::GlutWindowState& s = easel::glutWindowState();
  const std::string mouse = app != nullptr ? std::to_string(app->mouseX) + "," + std::to_string(app->mouseY) : "-";
  return "state mouse=" + mouse + " lastButton=" + std::to_string(s.run.lastButton) +
         " passes=" + std::to_string(s.run.passesSinceReshape) +
         " client=" + std::to_string(s.window.clientWidth) + "x" + std::to_string(s.window.clientHeight);
}

class InputDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs for each test, but the static local registers the handler once per process.
    // atexit returns 0 on success.
    static const bool guardRegistered = std::atexit(failIfExitDuringRow) == 0;
    ASSERT_TRUE(guardRegistered);
    ofOpenWindow(&window, kStartSize, kStartSize, OF_SCREEN_WINDOW);
  }
  // Runs while the fixture's window member still exists, so the frame is told to let go of the
  // window before it is destroyed.
  void TearDown() override {
    easel::GlutWindowState& s = easel::glutWindowState();
    s.window.attachedApp = nullptr;
    s.run.framesDrawn = 0;
    // Other tests in this binary expect a process without a window.
    ofOpenWindow(nullptr, 0, 0, OF_SCREEN_WINDOW);
  }

  void run(const DispatchRow& row) {
    SCOPED_TRACE(row.name);
    // The journal comes first so that it is destroyed last: the application still writes a "~app"
    // line to it from its destructor. That line is not in the expected lists because the
    // comparison is made before the locals go.
    Journal journal;
    RecordingApp app(journal);
    EventRecorder recorder(journal);

    WindowWithoutGlut fresh;  // constructing a window resets the state record
    easel::GlutWindowState& s = easel::glutWindowState();
    // These values must be set after fresh is constructed, or the reset would wipe them. Every row
    // thereby starts from the same state, whatever the row before it left behind.
    s.run.framesDrawn = row.framesDrawn;
    s.run.lastButton = kStartButton;
    s.run.passesSinceReshape = kStartPasses;
    s.window.clientWidth = kStartSize;
    s.window.clientHeight = kStartSize;
    s.window.attachedApp = row.withApp ? &app : nullptr;

    // The flag is up only around the calls, so an exit anywhere else is not blamed on the
    // dispatch.
    rowRunning = true;
    for (const Call& call : row.calls) call();
    rowRunning = false;
    journal.add(stateLine(row.withApp ? &app : nullptr));
    // The application is a local of this function, so the record must not keep its address after
    // the return.
    s.window.attachedApp = nullptr;

    // Compares content, order and number of lines, so an extra or missing call fails as well. The
    // check is not fatal, and the remaining rows still run.
    EXPECT_EQ(journal.lines, row.expected);
  }

  WindowWithoutGlut window;
};

// The "@x,y" part of a mouse handler line is the position the application holds during the call,
// which shows that the callback stores before it calls. In the first row no frame is drawn, so the
// mouse calls leave 0,0 and button 1 alone, while F1 still arrives as 257 and the reshape sets the
// pass count to 0.
TEST_F(InputDispatch, CallbacksStoreThenCallHandlersThenNotify) {
  const std::vector<DispatchRow> rows = {
      {"mouse input before the first display pass is dropped; keys and reshapes are not",
       0,
       true,
       {hover(10, 20), drag(30, 40), button(GLUT_RIGHT_BUTTON, GLUT_DOWN, 5, 6),
        button(GLUT_RIGHT_BUTTON, GLUT_UP, 5, 6), button(GLUT_LEFT_BUTTON, 7, 8, 9), charDown('a'), charUp('a'),
        specialDown(GLUT_KEY_F1), reshape(320, 240)},
       {"onKeyDown 97", "keyDownEvent 97", "onKeyUp 97", "keyUpEvent 97", "onKeyDown 257", "keyDownEvent 257",
        "onResize 320 240 width=320", "resizeEvent 320 240 width=320",
        "state mouse=0,0 lastButton=1 passes=0 client=320x240"}},
      {"a frame count beyond the int range still counts as frames drawn",
       (std::uint64_t{1} << 31) + 5,
       true,
       {hover(10, 20), button(GLUT_LEFT_BUTTON, GLUT_DOWN, 5, 6)},
       {"onMouseMove 10 20 @10,20", "mouseMoveEvent 10 20 0", "onMouseDown 5 6 0 @5,6", "mouseDownEvent 5 6 0",
        "state mouse=5,6 lastButton=0 passes=5 client=500x500"}},
      {"pointer motion after the first pass",
       1,
       true,
       {hover(10, 20)},
       {"onMouseMove 10 20 @10,20", "mouseMoveEvent 10 20 0", "state mouse=10,20 lastButton=1 passes=5 client=500x500"}},
      {"press then release: onMouseUpAt, onMouseUp, mouseUpEvent",
       1,
       true,
       {button(GLUT_LEFT_BUTTON, GLUT_DOWN, 3, 4), button(GLUT_LEFT_BUTTON, GLUT_UP, 5, 6)},
       {"onMouseDown 3 4 0 @3,4", "mouseDownEvent 3 4 0", "onMouseUpAt 5 6 0 @5,6", "onMouseUp",
        "mouseUpEvent 5 6 0", "state mouse=5,6 lastButton=0 passes=5 client=500x500"}},
      {"motion after clicks still carries button 0",
       1,
       true,
       {button(GLUT_RIGHT_BUTTON, GLUT_DOWN, 1, 1), button(GLUT_RIGHT_BUTTON, GLUT_UP, 1, 1), hover(7, 8)},
       {"onMouseDown 1 1 2 @1,1", "mouseDownEvent 1 1 2", "onMouseUpAt 1 1 2 @1,1", "onMouseUp",
        "mouseUpEvent 1 1 2", "onMouseMove 7 8 @7,8", "mouseMoveEvent 7 8 0",
        "state mouse=7,8 lastButton=2 passes=5 client=500x500"}},
      {"a drag reports the button of the latest press or release, not the one held",
       1,
       true,
       {button(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 10), button(GLUT_RIGHT_BUTTON, GLUT_DOWN, 11, 11),
        button(GLUT_RIGHT_BUTTON, GLUT_UP, 12, 12), drag(20, 30)},
       {"onMouseDown 10 10 0 @10,10", "mouseDownEvent 10 10 0", "onMouseDown 11 11 2 @11,11",
        "mouseDownEvent 11 11 2", "onMouseUpAt 12 12 2 @12,12", "onMouseUp", "mouseUpEvent 12 12 2",
        "onMouseDrag 20 30 2 @20,30", "mouseDragEvent 20 30 2",
        "state mouse=20,30 lastButton=2 passes=5 client=500x500"}},
      {"coordinates pass unclamped",
       1,
       true,
       {hover(-5, -7), drag(900, 1200), button(GLUT_MIDDLE_BUTTON, GLUT_DOWN, -1, 600)},
       {"onMouseMove -5 -7 @-5,-7", "mouseMoveEvent -5 -7 0", "onMouseDrag 900 1200 1 @900,1200",
        "mouseDragEvent 900 1200 1", "onMouseDown -1 600 1 @-1,600", "mouseDownEvent -1 600 1",
        "state mouse=-1,600 lastButton=1 passes=5 client=500x500"}},
      {"an unknown button state stores position and button, nothing else",
       1,
       true,
       {button(4, 7, 33, 44)},
       {"state mouse=33,44 lastButton=4 passes=5 client=500x500"}},
      {"the button of an unknown state is what the next drag reports",
       1,
       true,
       {button(4, 7, 33, 44), drag(1, 2)},
       {"onMouseDrag 1 2 4 @1,2", "mouseDragEvent 1 2 4", "state mouse=1,2 lastButton=4 passes=5 client=500x500"}},
      {"characters of 128 and above arrive unsigned",
       1,
       true,
       {charDown(200), charUp(200), charDown(255), charUp(128)},
       {"onKeyDown 200", "keyDownEvent 200", "onKeyUp 200", "keyUpEvent 200", "onKeyDown 255", "keyDownEvent 255",
        "onKeyUp 128", "keyUpEvent 128", "state mouse=0,0 lastButton=1 passes=5 client=500x500"}},
      {"special keys carry bit 8 on press and release",
       1,
       true,
       {specialDown(GLUT_KEY_F1), specialUp(GLUT_KEY_F1), specialDown(GLUT_KEY_LEFT), specialUp(GLUT_KEY_LEFT),
        specialDown(GLUT_KEY_F12), specialUp(GLUT_KEY_INSERT)},
       {"onKeyDown 257", "keyDownEvent 257", "onKeyUp 257", "keyUpEvent 257", "onKeyDown 356", "keyDownEvent 356",
        "onKeyUp 356", "keyUpEvent 356", "onKeyDown 268", "keyDownEvent 268", "onKeyUp 364", "keyUpEvent 364",
        "state mouse=0,0 lastButton=1 passes=5 client=500x500"}},
      {"releasing Escape is an ordinary key release",
       1,
       true,
       {charUp(27)},
       {"onKeyUp 27", "keyUpEvent 27", "state mouse=0,0 lastButton=1 passes=5 client=500x500"}},
      {"a reshape is visible to the handler and listeners and restarts the pass count",
       1,
       true,
       {reshape(800, 600)},
       {"onResize 800 600 width=800", "resizeEvent 800 600 width=800",
        "state mouse=0,0 lastButton=1 passes=0 client=800x600"}},
      {"without an application only the events fire",
       1,
       false,
       {hover(1, 2), drag(3, 4), button(GLUT_LEFT_BUTTON, GLUT_DOWN, 5, 6), button(GLUT_LEFT_BUTTON, GLUT_UP, 7, 8),
        charDown('x'), charUp('x'), specialDown(GLUT_KEY_DOWN), specialUp(GLUT_KEY_DOWN), reshape(640, 480)},
       {"mouseMoveEvent 1 2 0", "mouseDragEvent 3 4 1", "mouseDownEvent 5 6 0", "mouseUpEvent 7 8 0",
        "keyDownEvent 120", "keyUpEvent 120", "keyDownEvent 359", "keyUpEvent 359", "resizeEvent 640 480 width=640",
        "state mouse=- lastButton=0 passes=0 client=640x480"}},
  };
  for (const DispatchRow& row : rows) run(row);
}

// ---- Escape ends the process ------------------------------------------------

Journal* exitJournal = nullptr;

// Registered before the kit's exit handler, so it runs after it.
void writeJournalToStderr() {
  // By the time this runs the exit steps have added their own lines, so the output covers the key
  // press and the whole ending.
  for (const std::string& line : exitJournal->lines) std::fprintf(stderr, "%s\n", line.c_str());
}

// Runs in the death-test child: a started application, Escape pressed.
void pressEscapeInStartedApp(int logThreshold) {
  static WindowWithoutGlut window;
  // Constructed before writeJournalToStderr is registered. Exit undoes registrations in reverse
  // order, so the journal is still alive when that handler reads it; swapping the two would make
  // the handler read a destroyed object.
  static Journal journal;
  exitJournal = &journal;
  std::atexit(writeJournalToStderr);
  // Static like the window and the journal, since the listener must still be there when exitEvent
  // fires during the ending.
  static EventRecorder recorder(journal);

  ofOpenWindow(&window, kStartSize, kStartSize, OF_SCREEN_WINDOW);
  RecordingApp* app = new RecordingApp(journal);  // the frame deletes it at exit
  ofStartApp(app);
  easel::GlutWindowState& s = easel::glutWindowState();
  // The callbacks reach an application only through this field. With null in it only the events
  // would fire, and "onKeyDown 27" would be missing from the output.
  s.window.attachedApp = app;
  s.run.framesDrawn = 1;
  ofSetLogThreshold(logThreshold);

  // Only standard error can be matched: send standard output there too, at
  // once, so that whatever the log writes shows up in order.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  // With a buffer the log line would be held back until exit flushes stdout, which happens after
  // the exit handlers, and it would then follow "~app".
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  // 27 is Escape. The call is expected not to return; if it does, the next line says so and the
  // death test fails because the child did not exit.
  easel::glut::charDownCallback(27, 0, 0);
  std::fputs("Escape did not end the process\n", stderr);
}

// Suites whose names end in DeathTest are run by GoogleTest before the others, ahead of tests that
// might start threads.
TEST(EscapeDeathTest, HandlerAndEventRunThenExitHandlerAndNothingIsLogged) {
  EXPECT_EXIT(pressEscapeInStartedApp(OF_WARNING), ::testing::ExitedWithCode(0),
              "^onKeyDown 27\nkeyDownEvent 27\nexit\nexitEvent\n~app\n$");
}

// The log line is written at once, the journal only during exit. It therefore stands first in the
// output whatever its real place among the handler calls, and this pattern does not prove that it
// was logged before onKeyDown.
TEST(EscapeDeathTest, LoweredThresholdShowsTheTerminationLine) {
  EXPECT_EXIT(pressEscapeInStartedApp(OF_VERBOSE), ::testing::ExitedWithCode(0),
              "^OF_VERBOSE: GLUT OF app is being terminated!\n"
              "onKeyDown 27\nkeyDownEvent 27\nexit\nexitEvent\n~app\n$");
}

// The named keys are what the dispatch really delivers for GLUT's codes.
class KeyCatcher : public ofBaseApp {
 public:
  void onKeyDown(int key) override { down = key; }
  // The start value matches no key, so a first key that is never delivered fails. Later a missed
  // key leaves the code of the row before, which names a different key.
  int down = -1;
};

TEST(NamedKeys, AreTheCodesTheDispatchDelivers) {
  struct Row {
    const char* name;
    int glutCode;  // GLUT's special code, or a character
    // Picks the callback, because the two number ranges overlap: 8 as a character is backspace,
    // while 8 as a special code is F8.
    bool special;
    int named;
  };
  const Row rows[] = {
      {"F1", GLUT_KEY_F1, true, OF_KEY_F1},
      {"F12", GLUT_KEY_F12, true, OF_KEY_F12},
      {"left", GLUT_KEY_LEFT, true, OF_KEY_LEFT},
      {"up", GLUT_KEY_UP, true, OF_KEY_UP},
      {"right", GLUT_KEY_RIGHT, true, OF_KEY_RIGHT},
      {"down", GLUT_KEY_DOWN, true, OF_KEY_DOWN},
      {"page up", GLUT_KEY_PAGE_UP, true, OF_KEY_PAGE_UP},
      {"page down", GLUT_KEY_PAGE_DOWN, true, OF_KEY_PAGE_DOWN},
      {"home", GLUT_KEY_HOME, true, OF_KEY_HOME},
      {"end", GLUT_KEY_END, true, OF_KEY_END},
      {"insert", GLUT_KEY_INSERT, true, OF_KEY_INSERT},
      {"num lock", GLUT_KEY_NUM_LOCK, true, OF_KEY_NUM_LOCK},
      {"keypad begin", GLUT_KEY_BEGIN, true, OF_KEY_KEYPAD_BEGIN},
      {"keypad delete", GLUT_KEY_DELETE, true, OF_KEY_KEYPAD_DEL},
      {"left shift", GLUT_KEY_SHIFT_L, true, OF_KEY_LEFT_SHIFT},
      {"right shift", GLUT_KEY_SHIFT_R, true, OF_KEY_RIGHT_SHIFT},
      {"left control", GLUT_KEY_CTRL_L, true, OF_KEY_LEFT_CONTROL},
      {"right control", GLUT_KEY_CTRL_R, true, OF_KEY_RIGHT_CONTROL},
      {"left alt", GLUT_KEY_ALT_L, true, OF_KEY_LEFT_ALT},
      {"right alt", GLUT_KEY_ALT_R, true, OF_KEY_RIGHT_ALT},
      {"left super", GLUT_KEY_SUPER_L, true, OF_KEY_LEFT_SUPER},
      {"right super", GLUT_KEY_SUPER_R, true, OF_KEY_RIGHT_SUPER},
      {"backspace", 8, false, OF_KEY_BACKSPACE},
      {"tab", 9, false, OF_KEY_TAB},
      {"return", 13, false, OF_KEY_RETURN},
      {"delete", 127, false, OF_KEY_DEL},
  };
  KeyCatcher app;
  easel::GlutWindowState& s = easel::glutWindowState();
  // The record outlives this test, so the earlier pointer is kept and put back before the local
  // application is destroyed. The checks in the loop are not fatal, so a mismatch does not skip
  // that step.
  ofBaseApp* const before = s.window.attachedApp;
  s.window.attachedApp = &app;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.special) {
      easel::glut::specialDownCallback(row.glutCode, 0, 0);
    } else {
      easel::glut::charDownCallback(static_cast<unsigned char>(row.glutCode), 0, 0);
    }
    EXPECT_EQ(app.down, row.named);
  }
  s.window.attachedApp = before;
  // Pins the numbers themselves, which the loop cannot do since it compares against the same
  // constants: 256 + 1, 256 + 100 and 256 + 108 for the special keys. Escape is checked only here,
  // because sending 27 to the key-down callback would end the process.
  static_assert(OF_KEY_ESC == 27 && OF_KEY_F1 == 257 && OF_KEY_LEFT == 356 && OF_KEY_INSERT == 364,
                "the documented values");
}

}  // namespace
