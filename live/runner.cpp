// The live runner: the program easel_live builds beside a sketch. It holds the
// kit, runs the sketch's own main from the sketch's code built as a module,
// and when easel-live says a new build is ready, swaps that code in: the old
// application's run ends as process exit would end it, without ending the
// process, and a new application starts in the same window, its frames and
// clock carrying on. Mistakes in the new code cost the window nothing: an
// exception leaves the last picture up until the next build comes.
//
// usage: RUNNER MODULE [--control FD] [--window X,Y,W,H,MODE] [-- ARGUMENT...]
//   MODULE    the sketch's code (the module easel_live builds)
//   --control the socket to easel-live, which sends commands and reads reports
//   --window  the place, size and screen mode to start at (after a crash)
//   ARGUMENT  given to the sketch's main
//
// The channel's commands, one a line:
//   load PATH      swap in the build at PATH
//   title TEXT     show TEXT as the window's title in place of the caption
//   caption        show the sketch's own caption again
// and its reports:
//   running MICROS the new code's first frame is drawn, MICROS after its load began
//   refused WHY    the build could not be loaded; the old code goes on
//   stopped        the sketch's code threw: the window keeps its last picture
//   window X Y W H MODE   where the window is, as it changes (in full
//                         screen, the place and size it returns to)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "frame/app_runner_internal.h"
#include "frame/ending.h"
#include "frame/events.h"
#include "frame/glut_window_driver.h"
#include "frame/platform.h"
#include "graphics/drawing_state_internal.h"
#include "graphics/style_records_internal.h"
#include "live/channel.h"
#include "live/listeners.h"
#include "live/module.h"

namespace easel::live {
namespace {

// Where the window is: the place and size a restart gives it back.
struct Place {
  int x = 0;  // screen pixels
  int y = 0;
  int width = 0;  // drawable pixels
  int height = 0;
  int mode = OF_SCREEN_WINDOW;
  bool operator==(const Place& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height && mode == other.mode;
  }
  bool operator!=(const Place& other) const { return !(*this == other); }
};

struct Options {
  std::string module;
  int control = -1;
  bool placed = false;  // --window was given
  Place start;
  std::vector<std::string> sketchArguments;
};

// How often the window's place is looked at, for the reports (ns).
constexpr std::uint64_t kPlaceCheckNanos = 200'000'000;

// A restart's place, until the window is there. A window manager puts the
// frame where a window asks to go (ICCCM's north-west gravity), so that the
// window itself lands lower by its title bar: once the manager has left it
// in one place for two looks, the place is asked again, less the
// difference, a few times at most.
struct Settling {
  bool active = false;
  int wantedX = 0;  // screen pixels: where the window itself is to be
  int wantedY = 0;
  int askedX = 0;   // where it was last asked to go
  int askedY = 0;
  bool seen = false;  // lastX and lastY hold the previous look
  int lastX = 0;
  int lastY = 0;
  int tries = 0;
};
constexpr int kSettlingTries = 3;

struct Runner {
  Channel channel;
  Options options;
  std::unique_ptr<Module> current;               // the build whose application runs, or last ran
  std::vector<std::unique_ptr<Module>> keptCode;  // builds that stay loaded
  bool tookOver = false;      // the loop's idle callback is the runner's
  bool failed = false;        // the run ended on an exception from the sketch's code
  int pointerX = 0;                     // window pixels: the last application's mouseX and mouseY
  int pointerY = 0;
  bool awaitingFrame = false;           // a run has begun whose first frame is still to be drawn
  std::uint64_t framesBefore = 0;       // frames drawn when it began
  std::uint64_t loadBeganNanos = 0;     // when its code began to load
  Settling settling;
  bool placeReported = false;
  Place reported;                       // the place last reported
  std::uint64_t placeCheckedNanos = 0;  // when the place was last looked at
};
// Never destroyed: a build unloaded during exit processing would take with
// it the code of the listeners that the core events release last.
Runner& runner = *new Runner();

void say(const std::string& text) { std::fprintf(stderr, "easel-live: %s\n", text.c_str()); }

// ---- The runs ---------------------------------------------------------------

// The drawing state as a fresh run has it, all of it: the defaults, filled
// shapes, the corner anchor, line width 1, the odd winding rule, auto-clear
// on, 20 circle segments, no saved styles; the log threshold and key repeat
// as a fresh process starts them.
void freshSettings() {
  easel::resetDrawingState();
  easel::styleRecordsState() = easel::StyleRecordsState();
  easel::setActiveCircleSegments(ofStyle().circleSegments);
  ofSetLogThreshold(OF_WARNING);
  if (!ofGetKeyRepeat()) ofSetKeyRepeat(true);
}

// The start of a run that carries on the last one in the same window (a
// swap): ofStartApp's steps without what belongs to the process and stays
// (the exit handler, the signals, the callbacks, the seed, the clock), then
// the window's run start, whose first frame GLUT draws at its next turn.
void startFollowingRun(ofBaseApp* app) {
  easel::installApp(app);
  // The pointer has not moved: the new code sees it where the old code did.
  if (app != nullptr) {
    app->mouseX = runner.pointerX;
    app->mouseY = runner.pointerY;
  }
  freshSettings();
  easel::glut::carryOnRun();
  easel::glut::holdPicture(false);
  easel::glut::beginRun(app);
  easel::glut::requestFrame();
}

// Ends the run under way as process exit would (the application's exit,
// exitEvent, deleting the application); the process goes on.
void endRun() {
  if (const ofBaseApp* app = easel::ending::app()) {
    runner.pointerX = app->mouseX;
    runner.pointerY = app->mouseY;
  }
  easel::ending::completeRun();
  easel::glut::detachApp();
}

// Lets go of a build's code: its listeners come off the core events, then
// it is unloaded, unless something still needs it.
void retire(std::unique_ptr<Module> module) {
  if (!module) return;
  const Sweep sweep = removeListenersOf(*module);
  for (const std::string& event : sweep.stillHeld) {
    say("a " + event + " listener of the old code is still held by a notification under way "
        "(notifyAsync); that code stays loaded for the rest of the process");
  }
  if (!sweep.stillHeld.empty()) module->keep();
  if (module->kept()) runner.keptCode.push_back(std::move(module));
}

// After the sketch's code threw: its run ends, its code goes, and an empty
// run holds the last picture, so that Escape, a close or a signal still end
// the sketch as ever while it waits for the next build.
void rest() {
  runner.failed = false;
  endRun();
  retire(std::move(runner.current));
  easel::installApp(nullptr);
  easel::glut::holdPicture(true);
  runner.awaitingFrame = false;
  runner.channel.send("stopped");
}

void awaitFirstFrame(std::uint64_t loadBegan) {
  runner.awaitingFrame = true;
  runner.framesBefore = easel::glutWindowState().run.framesDrawn;
  runner.loadBeganNanos = loadBegan;
}

// Swaps in the build at `path`. A build that cannot be loaded, or makes no
// application, leaves the old code running.
void swapIn(const std::string& path) {
  const std::uint64_t began = easel::platform::nowNanos();
  std::string why;
  std::unique_ptr<Module> next = Module::load(path, why);
  if (next && next->makeApp() == nullptr) {
    why = std::string("it exports no ") + Module::kMakeAppSymbol + " (was it made by easel_live?)";
    retire(std::move(next));
  }
  if (!next) {
    say("the new build cannot be loaded: " + why + "; the old code goes on");
    runner.channel.send("refused " + why);
    return;
  }
  endRun();
  retire(std::move(runner.current));
  runner.current = std::move(next);
  ofBaseApp* app = nullptr;
  try {
    app = runner.current->makeApp()();
  } catch (...) {
    easel::ending::reportException("the application's constructor");
    rest();
    return;
  }
  startFollowingRun(app);
  awaitFirstFrame(began);
}

// ---- Reports ------------------------------------------------------------------

Place currentPlace() {
  const easel::GlutWindowState& window = easel::glutWindowState();
  Place place;
  place.mode = window.run.screenMode;
  if (place.mode == OF_SCREEN_FULL && window.fullScreen.fullScreenEntered) {
    place.x = window.fullScreen.savedX;
    place.y = window.fullScreen.savedY;
    place.width = window.fullScreen.windowedWidth;
    place.height = window.fullScreen.windowedHeight;
  } else {
    place.x = ofWindowLeft();
    place.y = ofWindowTop();
    place.width = window.window.clientWidth;
    place.height = window.window.clientHeight;
  }
  return place;
}

void settle() {
  Settling& settling = runner.settling;
  if (!settling.active) return;
  if (ofGetScreenMode() != OF_SCREEN_WINDOW || !easel::platform::windowManagerRuns()) {
    settling.active = false;
    return;
  }
  const int x = ofWindowLeft();
  const int y = ofWindowTop();
  if (x == settling.wantedX && y == settling.wantedY) {
    settling.active = false;
    return;
  }
  const bool steady = settling.seen && x == settling.lastX && y == settling.lastY;
  settling.seen = true;
  settling.lastX = x;
  settling.lastY = y;
  if (!steady) return;
  if (++settling.tries > kSettlingTries) {
    settling.active = false;
    return;
  }
  settling.askedX += settling.wantedX - x;
  settling.askedY += settling.wantedY - y;
  ofPlaceWindowAt(settling.askedX, settling.askedY);
  settling.seen = false;
}

// `now`: whatever the time since the last look (so that easel-live knows the
// place as each build starts running).
void reportPlace(bool now = false) {
  const std::uint64_t at = easel::platform::nowNanos();
  if (!now && runner.placeReported && at - runner.placeCheckedNanos < kPlaceCheckNanos) return;
  runner.placeCheckedNanos = at;
  settle();
  const Place place = currentPlace();
  if (runner.placeReported && place == runner.reported) return;
  runner.placeReported = true;
  runner.reported = place;
  runner.channel.send("window " + std::to_string(place.x) + " " + std::to_string(place.y) + " " +
                      std::to_string(place.width) + " " + std::to_string(place.height) + " " +
                      std::to_string(place.mode));
}

void reportFirstFrame() {
  if (!runner.awaitingFrame || easel::glutWindowState().run.framesDrawn <= runner.framesBefore) return;
  runner.awaitingFrame = false;
  const std::uint64_t micros = (easel::platform::nowNanos() - runner.loadBeganNanos) / 1000;
  reportPlace(true);
  runner.channel.send("running " + std::to_string(micros));
}

// ---- The loop -----------------------------------------------------------------

// One command from easel-live; true when it began a new run.
bool obey(const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string command = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (command == "load" && !rest.empty()) {
    swapIn(rest);
    return true;
  }
  if (command == "title") easel::glut::holdTitle(rest);
  if (command == "caption") easel::glut::releaseTitle();
  return false;
}

// The runner's work between ticks; true when a new run has just begun, whose
// first frame GLUT is to draw before the next tick.
bool betweenTicks() {
  if (runner.failed) rest();
  // easel-live is gone: nothing can reach this window any more.
  if (runner.channel.closed()) {
    easel::ending::end(0);
    return false;
  }
  bool began = false;
  std::string line;
  while (!began && runner.channel.readLine(line)) began = obey(line);
  reportFirstFrame();
  reportPlace();
  return began;
}

void liveIdle() {
  if (betweenTicks()) return;
  easel::glut::idleTick();
}

// Where a restart puts the window: asked before GLUT's first turn, which
// carries it out before the first frame.
void applyStartPlace() {
  if (!runner.options.placed) return;
  const Place& place = runner.options.start;
  if (place.width > 0 && place.height > 0) ofResizeWindowTo(place.width, place.height);
  ofPlaceWindowAt(place.x, place.y);
  if (place.mode == OF_SCREEN_FULL) {
    ofChooseFullScreen(true);
    return;
  }
  runner.settling = Settling{true, place.x, place.y, place.x, place.y};
}

struct SetupHook {
  void onSetup(ofEventArgs&);
};
SetupHook setupHook;

// The first run has set up (or failed to): the runner takes the loop's idle
// callback over, once.
void takeOver() {
  if (runner.tookOver) return;
  runner.tookOver = true;
  ofRemoveListener(ofCoreEvents.setupEvent, &setupHook, &SetupHook::onSetup);
  easel::glut::idleThrough(liveIdle);
  applyStartPlace();
  awaitFirstFrame(runner.loadBeganNanos);
}

void SetupHook::onSetup(ofEventArgs&) { takeOver(); }

// ---- The ending's keeper ----------------------------------------------------------

// Only an exception from the sketch's code is kept: every other cause
// (Escape, a close, a signal, a lost display) ends the process as ever.
bool keepsCause(int status) {
  return status == 1 && std::current_exception() != nullptr && !easel::platform::displayLost();
}

void onRunEnded(int) {
  runner.failed = true;
  takeOver();
}

// The sketch's own exit is not kept: it ends live mode with its status, as
// it ends a sketch run without it.
const easel::ending::Keeper keeper{onRunEnded, nullptr, keepsCause};

// ---- The command line -------------------------------------------------------------

bool readNumber(const char*& text, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || number < -1000000 || number > 1000000) return false;
  value = static_cast<int>(number);
  text = end;
  return true;
}

bool readPlace(const char* text, Place& place) {
  int* fields[] = {&place.x, &place.y, &place.width, &place.height, &place.mode};
  for (int i = 0; i < 5; ++i) {
    if (i > 0 && *text++ != ',') return false;
    if (!readNumber(text, *fields[i])) return false;
  }
  return *text == '\0' && place.width >= 0 && place.height >= 0 &&
         (place.mode == OF_SCREEN_WINDOW || place.mode == OF_SCREEN_FULL);
}

bool readOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      for (++i; i < argc; ++i) options.sketchArguments.emplace_back(argv[i]);
      break;
    }
    if (arg == "--control" && i + 1 < argc) {
      const char* text = argv[++i];
      if (!readNumber(text, options.control) || *text != '\0' || options.control < 0) return false;
    } else if (arg == "--window" && i + 1 < argc) {
      if (!readPlace(argv[++i], options.start)) return false;
      options.placed = true;
    } else if (options.module.empty() && !arg.empty() && arg[0] != '-') {
      options.module = arg;
    } else {
      return false;
    }
  }
  return !options.module.empty();
}

}  // namespace
}  // namespace easel::live

extern "C" int easel_live_run(int argc, char** argv) {
  using namespace easel::live;
  runner.loadBeganNanos = easel::platform::nowNanos();
  if (!readOptions(argc, argv, runner.options)) {
    std::fprintf(stderr, "usage: %s MODULE [--control FD] [--window X,Y,W,H,MODE] [-- ARGUMENT...]\n",
                 argc > 0 ? argv[0] : "runner");
    return 2;
  }
  if (runner.options.control >= 0) runner.channel = Channel(runner.options.control);
  std::string why;
  runner.current = Module::load(runner.options.module, why);
  if (runner.current && runner.current->main() == nullptr) {
    why = "it holds no main (build it with easel_live from the sketch's program)";
    runner.current.reset();
  }
  if (!runner.current) {
    say("cannot load " + runner.options.module + ": " + why);
    runner.channel.send("refused " + why);
    return 1;
  }
  const Module::Main sketchMain = runner.current->main();
  // Its main runs the loop, below every swap: this code stays.
  runner.current->keep();
  easel::ending::keepProcess(&keeper);
  ofAddListener(ofCoreEvents.setupEvent, &setupHook, &SetupHook::onSetup);

  std::vector<char*> arguments{argv[0]};
  for (std::string& argument : runner.options.sketchArguments) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  return sketchMain(static_cast<int>(arguments.size() - 1), arguments.data());
}
