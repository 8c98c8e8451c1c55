// The followers sketch with its ending made visible, for the exit-path tests.
// It draws exactly what the sketch draws and writes one line to standard
// error when the exit handler reaches the application's exit, exitEvent and
// the destructor, so that "exactly once, in this order" can be read back.
//
// Lines: "window <X id>" once the window is open, "drawn" after the first
// display pass, then "exit", "exitEvent", "~app" during exit processing.
// Option: --exit-code N   the application calls exit(N) itself from update
//                         once the first frame has been drawn.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "easel.h"
#include "frame/platform.h"
#include "sketch/followers.h"

namespace {

int exitCode = -1;  // -1: the application never calls exit itself

// Unbuffered stderr and one fputs per line, so a line is never split or lost
// when the process ends inside an X error or a signal.
void line(const char* text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s\n", text);
  std::fputs(buffer, stderr);
}

class ExitProbe : public testApp {
 public:
  ~ExitProbe() override { line("~app"); }

  void update() override {
    testApp::update();
    if (exitCode >= 0 && ofGetFramesDrawn() > 0) std::exit(exitCode);
  }
  void draw() override {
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
};

struct ExitListener {
  void onExit(ofEventArgs&) { line("exitEvent"); }
};

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stderr, nullptr, _IONBF, 0);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--exit-code") == 0 && i + 1 < argc) {
      exitCode = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "exit_probe: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  // Never removed: it must still listen while exit processing notifies.
  static ExitListener listener;
  ofAddListener(ofCoreEvents.exitEvent, &listener, &ExitListener::onExit);

  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  char text[48];
  std::snprintf(text, sizeof text, "window %lu", easel::platform::currentWindow());
  line(text);
  ofStartApp(new ExitProbe());
  return 0;
}
