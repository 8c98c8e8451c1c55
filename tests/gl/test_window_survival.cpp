// The running window against requests that used to break it or move it: full
// screen asked for and cancelled before a pass, a second window object, a
// size beyond what GL draws imposed by another client, a size claimed by
// another client's ConfigureNotify, of the window or of the screen, and the
// geometry query Mesa makes of the window, guarded for that window alone.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "frame/glut_window_internal.h"
#include "frame/platform.h"
#include "support/gl_window.h"
#include "support/recording_app.h"

namespace {

easel::GlutWindowState& state() { return easel::glutWindowState(); }

using easel_test::pumpUntil;

constexpr int kLeft = 200;  // screen pixels: where each test places the window
constexpr int kTop = 150;

// The main loop's callbacks run the passes; the window sits at a known place
// that no pass has ever saved.
class RunningWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    easel_test::installCallbacksKeepingStatus();
    window().placeAt(kLeft, kTop);
    ASSERT_TRUE(pumpUntil([] {
      return state().run.framesDrawn > 0 && !state().run.modeChangePending && at(kLeft, kTop) &&
             sized(easel_test::kWindowSize, easel_test::kWindowSize);
    }));
  }

  static ofAppGlutWindow& window() { return easel_test::glWindow(); }
  // Asked of the X server (a round trip), so every earlier request counts.
  static bool at(int x, int y) { return glutGet(GLUT_WINDOW_X) == x && glutGet(GLUT_WINDOW_Y) == y; }
  static bool sized(int w, int h) { return state().window.clientWidth == w && state().window.clientHeight == h; }

  // A move the passes so far requested has reached the server once a resize
  // requested after them has come back.
  static void settle(int w, int h) {
    window().resizeTo(w, h);
    ASSERT_TRUE(pumpUntil([&] { return sized(w, h); }));
  }

  static std::string where() {
    return std::to_string(glutGet(GLUT_WINDOW_X)) + "," + std::to_string(glutGet(GLUT_WINDOW_Y)) + " " +
           std::to_string(state().window.clientWidth) + "x" + std::to_string(state().window.clientHeight) +
           " full=" + std::to_string(glutGet(GLUT_FULL_SCREEN));
  }

  static bool fullScreenShown() {
    return glutGet(GLUT_FULL_SCREEN) == 1 && sized(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
  }
};

TEST_F(RunningWindow, FullScreenCancelledBeforeAPassLeavesTheWindowWhereItIs) {
  struct Row {
    const char* name;
    void (*requests)(ofAppGlutWindow&);
  };
  const Row rows[] = {
      {"flip twice", [](ofAppGlutWindow& w) { w.flipFullScreen(); w.flipFullScreen(); }},
      {"full then windowed", [](ofAppGlutWindow& w) { w.chooseFullScreen(true); w.chooseFullScreen(false); }},
  };
  int side = 480;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.requests(window());
    ASSERT_EQ(window().getScreenMode(), OF_SCREEN_WINDOW);
    ASSERT_TRUE(state().run.modeChangePending);

    easel::glut::displayPass();
    EXPECT_FALSE(state().run.modeChangePending);
    settle(side, side - 100);
    side -= 20;
    EXPECT_TRUE(at(kLeft, kTop)) << where();
    EXPECT_EQ(glutGet(GLUT_FULL_SCREEN), 0);
  }
}

TEST_F(RunningWindow, FullScreenAskedAgainWhileFullKeepsThePlaceToComeBackTo) {
  window().chooseFullScreen(true);
  ASSERT_TRUE(pumpUntil(fullScreenShown)) << where();

  // Cancelled and asked again before a pass: still full screen, and the
  // place saved on the way in is the one to restore.
  window().flipFullScreen();
  window().flipFullScreen();
  ASSERT_EQ(window().getScreenMode(), OF_SCREEN_FULL);
  ASSERT_TRUE(pumpUntil([] { return !state().run.modeChangePending; }));

  window().chooseFullScreen(false);
  EXPECT_TRUE(pumpUntil([] {
    return glutGet(GLUT_FULL_SCREEN) == 0 && at(kLeft, kTop) &&
           sized(easel_test::kWindowSize, easel_test::kWindowSize);
  })) << where();
}

TEST_F(RunningWindow, ASecondWindowObjectResetsTheFrameButNotTheWindow) {
  {
    const ofAppGlutWindow second;
    EXPECT_EQ(state().run.framesDrawn, 0);
    EXPECT_TRUE(state().run.modeChangePending);
  }
  // The next passes carry out windowed mode with the window's own size: no
  // side of 0 reaches X (which would end the process), and no move.
  ASSERT_TRUE(pumpUntil([] { return state().run.framesDrawn >= 3; }));
  settle(easel_test::kWindowSize - 20, easel_test::kWindowSize - 40);
  EXPECT_TRUE(at(kLeft, kTop)) << where();
}

TEST_F(RunningWindow, ASecondWindowObjectInFullScreenBringsTheWindowBack) {
  window().chooseFullScreen(true);
  ASSERT_TRUE(pumpUntil(fullScreenShown)) << where();

  const ofAppGlutWindow second;

  EXPECT_EQ(window().getScreenMode(), OF_SCREEN_WINDOW);
  EXPECT_TRUE(pumpUntil([] {
    return glutGet(GLUT_FULL_SCREEN) == 0 && at(kLeft, kTop) &&
           sized(easel_test::kWindowSize, easel_test::kWindowSize);
  })) << where();
}

// Another client's connection, for what it does to the window.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;
  Display* display() const { return display_; }

  // Tells `window` it is now `width` by `height` at the test's place, as any
  // client may: a ConfigureNotify the server never sent.
  void claimSize(Window window, int width, int height) const {
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = kLeft;
    event.xconfigure.y = kTop;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    XSendEvent(display_, window, False, StructureNotifyMask, &event);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

TEST_F(RunningWindow, ASizeBeyondWhatGlDrawsIsNeitherToldNorDrawnAndTheWindowGoesBack) {
  easel_test::Journal journal;
  easel_test::RecordingApp app(journal);
  easel_test::EventRecorder recorder(journal);
  state().window.attachedApp = &app;
  const int largest = state().window.largestWidth;
  ASSERT_GE(largest, 1);

  // Imposed by another client: the server really has the window that large.
  {
    OtherClient other;
    ASSERT_NE(other.display(), nullptr);
    XResizeWindow(other.display(), static_cast<Window>(state().window.nativeWindow),
                  static_cast<unsigned>(largest + 1000), 300);
    XSync(other.display(), False);
  }
  ASSERT_TRUE(pumpUntil([] { return state().window.drawableTooLarge; })) << where();
  journal.lines.clear();
  const auto frames = state().run.framesDrawn;

  // Asked back to the size it had, not to the largest: once the server has
  // it there, the sketch hears of that and drawing resumes.
  ASSERT_TRUE(pumpUntil([&] { return journal.lines.size() >= 4; })) << where();
  const std::string size = std::to_string(easel_test::kWindowSize) + " " + std::to_string(easel_test::kWindowSize) +
                           " width=" + std::to_string(easel_test::kWindowSize);
  EXPECT_EQ(journal.lines[0], "onResize " + size);
  EXPECT_EQ(journal.lines[1], "resizeEvent " + size);
  EXPECT_EQ(journal.lines[2], "draw");
  EXPECT_EQ(journal.lines[3], "drawEvent");
  EXPECT_EQ(state().run.framesDrawn, frames + 1);
  state().window.attachedApp = nullptr;
}

TEST_F(RunningWindow, AConfigureNotifySentByAnotherClientChangesNothing) {
  easel_test::Journal journal;
  easel_test::RecordingApp app(journal);
  easel_test::EventRecorder recorder(journal);
  state().window.attachedApp = &app;
  const Window window = static_cast<Window>(state().window.nativeWindow);
  // Claims no real resize makes: sizes that keep one side of the real size
  // (kSide: the window's side as it is then), nothing at all, far beyond
  // what X or GL take, and a plausible size the window does not have.
  constexpr int kSide = -1;
  const int claims[][2] = {{300, kSide}, {kSide, 300}, {0, 0}, {65535, 65535}, {800, 600}};
  int side = easel_test::kWindowSize;
  for (const auto& claim : claims) {
    const int claimedWidth = claim[0] == kSide ? side : claim[0];
    const int claimedHeight = claim[1] == kSide ? side : claim[1];
    SCOPED_TRACE(std::to_string(claimedWidth) + "x" + std::to_string(claimedHeight) + " on " + std::to_string(side) +
                 "x" + std::to_string(side));
    journal.lines.clear();
    {
      OtherClient other;
      ASSERT_NE(other.display(), nullptr);
      other.claimSize(window, claimedWidth, claimedHeight);
    }
    // GLUT has had the event once a pass drew after it; whatever the kit
    // asked of the server because of it has come back once a resize asked
    // after it has.
    const auto frames = state().run.framesDrawn;
    ASSERT_TRUE(pumpUntil([&] { return state().run.framesDrawn >= frames + 2; })) << where();
    EXPECT_FALSE(state().window.drawableTooLarge);
    side -= 10;
    settle(side, side);
    std::vector<std::string> told;
    for (const std::string& line : journal.lines) {
      if (line.rfind("onResize", 0) == 0) told.push_back(line);
    }
    const std::string settled = std::to_string(side) + " " + std::to_string(side);
    EXPECT_EQ(told, std::vector<std::string>{"onResize " + settled + " width=" + std::to_string(side)});
    EXPECT_TRUE(at(kLeft, kTop)) << where();
  }
  state().window.attachedApp = nullptr;
}

// A window manager may announce a size before it gives it (openbox does,
// leaving full screen). GLUT passes the announcement on, the kit finds that
// the server does not have it yet, and when the real change comes GLUT is
// silent, since the size is the one it passed last: the sketch must still
// get the size once the server has it.
TEST_F(RunningWindow, ASizeAnnouncedBeforeTheServerHasItIsTakenWhenItComes) {
  easel_test::Journal journal;
  easel_test::RecordingApp app(journal);
  state().window.attachedApp = &app;
  const Window window = static_cast<Window>(state().window.nativeWindow);
  OtherClient other;
  ASSERT_NE(other.display(), nullptr);
  other.claimSize(window, 320, 240);
  const auto frames = state().run.framesDrawn;
  ASSERT_TRUE(pumpUntil([&] { return state().run.framesDrawn >= frames + 2; })) << where();
  ASSERT_TRUE(sized(easel_test::kWindowSize, easel_test::kWindowSize)) << "the announcement alone changes nothing";

  XResizeWindow(other.display(), window, 320, 240);
  XSync(other.display(), False);
  // GLUT's loop: its events and passes, then the idle tick.
  EXPECT_TRUE(pumpUntil([] {
    easel::glut::idleTick();
    return sized(320, 240);
  })) << where();
  EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "onResize 320 240 width=320"), 1);
  state().window.attachedApp = nullptr;
}

TEST_F(RunningWindow, AScreenSizeClaimedByAnotherClientChangesNothing) {
  const int screenWidth = ofDisplayWidth();
  const int screenHeight = ofDisplayHeight();
  ASSERT_GT(screenWidth, 640);
  {
    OtherClient other;
    ASSERT_NE(other.display(), nullptr);
    const Window root = DefaultRootWindow(other.display());
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = root;
    event.xconfigure.window = root;
    event.xconfigure.width = 640;
    event.xconfigure.height = 480;
    XSendEvent(other.display(), root, False, StructureNotifyMask, &event);
    XSync(other.display(), False);
  }
  // Believed, the claim would show within a millisecond of reaching the
  // kit's connection; a second of asking leaves it a thousand times that.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(ofDisplayWidth(), screenWidth);
    ASSERT_EQ(ofDisplayHeight(), screenHeight);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// What a geometry query answers, or leaves, in its outputs.
struct Geometry {
  int status = -1;
  Window root = 7;  // what each output holds before the query
  int x = 1234567;
  int y = 1234567;
  unsigned width = 0xdeadbeef;
  unsigned height = 0xdeadbeef;
  unsigned border = 99;
  unsigned depth = 99;

  bool operator==(const Geometry& o) const {
    return status == o.status && root == o.root && x == o.x && y == o.y && width == o.width && height == o.height &&
           border == o.border && depth == o.depth;
  }
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << "status " << g.status << ", " << g.width << "x" << g.height << " at " << g.x << "," << g.y
             << " root " << g.root << " border " << g.border << " depth " << g.depth;
}

using GeometryQuery = int (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);

Geometry ask(GeometryQuery query, Display* display, Drawable drawable) {
  Geometry g;
  g.status = query(display, drawable, &g.root, &g.x, &g.y, &g.width, &g.height, &g.border, &g.depth);
  return g;
}

// The XGetGeometry the kit exports: from the program with a static kit,
// from libeasel with a shared one. That Mesa's lookup reaches it is
// test_geometry_query.py's.
GeometryQuery kitsGeometryQuery() {
  Dl_info kitFile{};
  if (dladdr(reinterpret_cast<void*>(&ofGetFramesDrawn), &kitFile) == 0) return nullptr;
  void* kit = dlopen(kitFile.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  const auto query = reinterpret_cast<GeometryQuery>(dlsym(kit != nullptr ? kit : RTLD_DEFAULT, "XGetGeometry"));
  if (kit != nullptr) dlclose(kit);
  return query;
}

GeometryQuery xlibsGeometryQuery() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  const auto query = reinterpret_cast<GeometryQuery>(xlib != nullptr ? dlsym(xlib, "XGetGeometry") : nullptr);
  if (xlib != nullptr) dlclose(xlib);
  return query;
}

}  // namespace

// Mesa's software rasteriser sizes its buffers from XGetGeometry without
// looking at the status or its own limits. For the kit's window, asked on
// GLUT's connection as Mesa asks, the kit's query answers what Mesa can
// draw: 1 by 1 once the window is gone (not whatever was on the stack), and
// no more than GL draws when the server has more. Everything else in the
// process gets Xlib's answer, outputs left as Xlib leaves them: the host's
// pixmaps, windows and root, and the kit's window on another connection.
TEST_F(RunningWindow, AGeometryQueryIsGuardedForTheKitsWindowAlone) {
  const GeometryQuery kits = kitsGeometryQuery();
  const GeometryQuery xlib = xlibsGeometryQuery();
  ASSERT_NE(kits, nullptr);
  ASSERT_NE(xlib, nullptr);
  ASSERT_NE(kits, xlib);
  Display* glut = glXGetCurrentDisplay();
  const auto kitWindow = static_cast<Window>(state().window.nativeWindow);
  ASSERT_EQ(easel::platform::watchedWindow(), kitWindow);
  const int largestWidth = state().window.largestWidth;
  const int largestHeight = state().window.largestHeight;

  Display* host = XOpenDisplay(nullptr);
  ASSERT_NE(host, nullptr);
  const Window hostRoot = DefaultRootWindow(host);
  const Pixmap wide = XCreatePixmap(host, hostRoot, 20000, 8, static_cast<unsigned>(DefaultDepth(host, 0)));
  const Window huge = XCreateSimpleWindow(host, hostRoot, 0, 0, 32767, 32767, 0, 0, 0);
  const Window gone = XCreateSimpleWindow(host, hostRoot, 0, 0, 40, 30, 0, 0, 0);
  XDestroyWindow(host, gone);
  XSync(host, False);
  const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  struct Row {
    const char* name;
    Drawable drawable;
  };
  const Row rows[] = {
      {"the host's pixmap of 20000 by 8", wide},
      {"the host's root", hostRoot},
      {"the host's window of 32767 by 32767", huge},
      {"the host's window that is gone", gone},
      {"the kit's window on the host's connection", kitWindow},
  };
  // The largest GL draws, and a limit below the screen and the window, so
  // that a cut would show on every drawable.
  const int limits[][2] = {{largestWidth, largestHeight}, {100, 80}};
  for (const auto& limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit[0]) + "x" + std::to_string(limit[1]));
    easel::platform::advertiseLargestSize(kitWindow, limit[0], limit[1]);
    const Geometry mine = ask(kits, glut, kitWindow);
    EXPECT_NE(mine.status, 0);
    EXPECT_EQ(mine.width, static_cast<unsigned>(std::min(limit[0], easel_test::kWindowSize)));
    EXPECT_EQ(mine.height, static_cast<unsigned>(std::min(limit[1], easel_test::kWindowSize)));
    EXPECT_TRUE(easel::platform::windowHasSize(kitWindow, easel_test::kWindowSize, easel_test::kWindowSize))
        << "the kit itself learns the server's size";
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(ask(kits, host, row.drawable), ask(xlib, host, row.drawable));
    }
    EXPECT_EQ(ask(kits, host, wide).width, 20000u);
    EXPECT_EQ(ask(kits, host, gone).width, Geometry{}.width) << "a failed query leaves the outputs alone";
  }
  easel::platform::advertiseLargestSize(kitWindow, largestWidth, largestHeight);
  XFreePixmap(host, wide);
  XDestroyWindow(host, huge);
  XSync(host, False);
  XSetErrorHandler(before);

  // The kit's window gone: a window of GLUT's connection watched in its
  // place is destroyed by another client.
  const Window stand = XCreateSimpleWindow(glut, DefaultRootWindow(glut), 0, 0, 40, 30, 0, 0, 0);
  XSync(glut, False);
  easel::platform::watchWindow(stand);
  XDestroyWindow(host, stand);
  XSync(host, False);
  const Geometry mine = ask(kits, glut, stand);
  easel::platform::watchWindow(kitWindow);
  XCloseDisplay(host);
  EXPECT_EQ(mine.status, 0);
  EXPECT_EQ(mine.width, 1u);
  EXPECT_EQ(mine.height, 1u);
  EXPECT_EQ(mine.x, 0);
  EXPECT_EQ(mine.y, 0);
  EXPECT_FALSE(easel::platform::windowGone()) << "watching the kit's window again";
}
