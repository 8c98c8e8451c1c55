// The followers sketch with its ending made visible, for the exit-path tests.
// It draws exactly what the sketch draws and writes one line to standard
// error when the exit handler reaches the application's exit, exitEvent and
// the destructor, so that "exactly once, in this order" can be read back.
//
// Lines: "window <X id>" once the window is open, "drawn" after the first
// display pass, then "exit", "exitEvent", "~app" during exit processing.
// Options: --exit-code N     the application calls exit(N) itself from update
//                            once the first frame has been drawn.
//           --from-thread    ... from a thread of its own that update starts
//                            then, while the loop goes on.
//           --no-auto-clear  auto-clear off from setup: the kit draws every
//                            frame to the front buffer.
//           --front-buffer   draw selects GL_FRONT itself before drawing, and
//                            keeps it (auto-clear on).
#include <GL/gl.h>

#include <cstdlib>
#include <thread>

#include "easel.h"
#include "frame/platform.h"
#include "sketch/followers.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {

int exitCode = -1;  // -1: the application never calls exit itself
bool noAutoClear = false;
bool frontBuffer = false;
bool fromThread = false;

using easel_test::line;

class ExitProbe : public testApp {
 public:
  ~ExitProbe() override { line("~app"); }

  void setup() override {
    testApp::setup();
    if (noAutoClear) ofSetAutoClear(false);
  }
  void update() override {
    testApp::update();
    if (exitCode < 0 || ofGetFramesDrawn() == 0) return;
    if (!fromThread) std::exit(exitCode);
    if (exiterStarted) return;
    exiterStarted = true;
    std::thread([] { std::exit(exitCode); }).detach();
  }
  void draw() override {
    if (frontBuffer) glDrawBuffer(GL_FRONT);
    testApp::draw();
    if (!drawn) {
      drawn = true;
      line("drawn");
    }
  }
  void exit() override {
    testApp::exit();
    line("exit");
  }

 private:
  bool drawn = false;
  bool exiterStarted = false;
};

struct ExitListener {
  void onExit(ofEventArgs&) { line("exitEvent"); }
};

}  // namespace

int main(int argc, char** argv) {
  if (!easel_test::Options("exit_probe")
           .option("--exit-code", easel_test::value("N", exitCode))
           .flag("--no-auto-clear", noAutoClear)
           .flag("--front-buffer", frontBuffer)
           .flag("--from-thread", fromThread)
           .parse(argc, argv)) {
    return 2;
  }
  // Never removed: it must still listen while exit processing notifies.
  static ExitListener listener;
  ofAddListener(ofCoreEvents.exitEvent, &listener, &ExitListener::onExit);

  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  line("window ", easel::platform::currentWindow());
  ofStartApp(new ExitProbe());
  return 0;
}
