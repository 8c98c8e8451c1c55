// Programs that use the kit wrongly, one way per option, for the tests of
// what the kit says then. Lines on standard error as the probes write them:
// "setup", "exit", "exitEvent", "~app", "~second".
//
//   --no-window          ofStartApp without ofOpenWindow
//   --second-start       a second ofStartApp from setup; the first goes on and
//                        ends on the first frame with status 0
//   --before-window      drawing and window settings before ofOpenWindow;
//                        the sketch ends on its first frame with status 0
//   --draw-in WHERE      two rectangles in setup, update (from the sixth
//                        frame on), exit or draw; the sketch ends on its
//                        tenth frame with status 0
//   --auto-clear-off     with --draw-in: auto-clear off from setup on
#include <string>

#include "easel.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {

using easel_test::line;

class Second : public ofBaseApp {
 public:
  ~Second() override { line("~second"); }
  void setup() override { line("second setup"); }
  void exit() override { line("second exit"); }
};

class First : public ofBaseApp {
 public:
  explicit First(bool startAnother) : startAnother(startAnother) {}
  ~First() override { line("~app"); }
  void setup() override {
    line("setup");
    if (startAnother) ofStartApp(new Second());
  }
  void draw() override { ofAppGlutWindow::terminateApp(); }
  void exit() override { line("exit"); }

 private:
  bool startAnother;
};

// Draws where it is told to, and ends on the tenth frame.
class Drawer : public ofBaseApp {
 public:
  Drawer(std::string where, bool autoClearOff) : where(std::move(where)), autoClearOff(autoClearOff) {}
  ~Drawer() override { line("~app"); }
  void setup() override {
    if (autoClearOff) ofSetAutoClear(false);
    if (where == "setup") squares();
  }
  // From the sixth frame on: past the frames the kit clears with auto-clear off.
  void update() override {
    if (where == "update" && ofGetFramesDrawn() >= 6) squares();
  }
  void draw() override {
    if (where == "draw") squares();
    if (ofGetFramesDrawn() >= 9) ofAppGlutWindow::terminateApp();
  }
  void exit() override {
    if (where == "exit") squares();
    line("exit");
  }

 private:
  void squares() {
    ofDrawRect(10, 10, 20, 20);
    ofDrawRect(40, 10, 20, 20);
  }
  std::string where;
  bool autoClearOff;
};

struct ExitListener {
  void onExit(ofEventArgs&) { line("exitEvent"); }
};

}  // namespace

int main(int argc, char** argv) {
  bool noWindow = false, secondStart = false, beforeWindow = false, autoClearOff = false;
  std::string drawIn;
  easel_test::Options options("misuse");
  options.flag("--no-window", noWindow).flag("--second-start", secondStart).flag("--before-window", beforeWindow);
  options.option("--draw-in", easel_test::value("WHERE", drawIn)).flag("--auto-clear-off", autoClearOff);
  if (!options.parse(argc, argv)) return 2;
  if (noWindow + secondStart + beforeWindow + !drawIn.empty() != 1) {
    line("misuse: give exactly one option");
    line(options.usage());
    return 2;
  }
  static ExitListener listener;
  ofAddListener(ofCoreEvents.exitEvent, &listener, &ExitListener::onExit);

  if (noWindow) {
    ofStartApp(new First(false));
    line("ofStartApp returned");
    return 0;
  }
  if (beforeWindow) {
    ofSetBackground(255, 0, 0);
    ofSetDrawColor(0, 255, 0);
    ofSetCaption("lost");
    ofSetTargetRate(30);
  }
  ofAppGlutWindow window;
  ofOpenWindow(&window, 200, 200, OF_SCREEN_WINDOW);
  if (!drawIn.empty()) {
    ofStartApp(new Drawer(drawIn, autoClearOff));
    return 0;
  }
  ofStartApp(new First(secondStart));
  return 0;
}
