// Programs that use the kit wrongly, one way per option, for the tests of
// what the kit says then. Lines on standard error as the probes write them:
// "setup", "exit", "exitEvent", "~app", "~second".
//
//   --no-window          ofStartApp without ofOpenWindow
//   --second-start       a second ofStartApp from setup; the first goes on and
//                        ends on the first frame with status 0
//   --before-window      drawing and window settings before ofOpenWindow;
//                        the sketch ends on its first frame with status 0
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "easel.h"

namespace {

void line(const std::string& text) {
  const std::string withEnd = text + "\n";
  ssize_t ignored = write(STDERR_FILENO, withEnd.data(), withEnd.size());
  (void)ignored;
}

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

struct ExitListener {
  void onExit(ofEventArgs&) { line("exitEvent"); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  static ExitListener listener;
  ofAddListener(ofCoreEvents.exitEvent, &listener, &ExitListener::onExit);

  if (mode == "--no-window") {
    ofStartApp(new First(false));
    line("ofStartApp returned");
    return 0;
  }
  if (mode == "--before-window") {
    ofSetBackground(255, 0, 0);
    ofSetDrawColor(0, 255, 0);
    ofSetCaption("lost");
    ofSetTargetRate(30);
  }
  if (mode != "--second-start" && mode != "--before-window") {
    line("misuse: unknown option " + mode);
    return 2;
  }
  ofAppGlutWindow window;
  ofOpenWindow(&window, 200, 200, OF_SCREEN_WINDOW);
  ofStartApp(new First(mode == "--second-start"));
  return 0;
}
