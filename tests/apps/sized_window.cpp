// Opens its window at the size given on the command line (optionally in
// full-screen mode), reports the drawable size, the screen mode and GLUT's
// full-screen flag after a few frames on standard error, and ends with
// status 0.
#include <GL/freeglut.h>

#include <cstdlib>

#include "easel.h"
#include "support/app_options.h"
#include "support/app_output.h"

namespace {
class SizeReporter : public ofBaseApp {
 public:
  void draw() override {
    // The first pass reshapes to the windowed size or goes full screen; GLUT
    // carries that out a few passes later, later still on a busy machine.
    ++passes;
    const bool settled = ofGetScreenMode() != OF_SCREEN_FULL ||
                         (glutGet(GLUT_FULL_SCREEN) == 1 && ofWindowWidth() == ofDisplayWidth());
    if ((passes >= 6 && settled) || ofMillisSinceStart() > 10000) {
      easel_test::line("size ", ofWindowWidth(), " ", ofWindowHeight());
      easel_test::line("mode ", ofGetScreenMode(), " full ", glutGet(GLUT_FULL_SCREEN));
      std::exit(0);
    }
  }

 private:
  int passes = 0;
};
}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  bool full = false;
  easel_test::Options options("sized_window");
  options.positional(easel_test::value("WIDTH", width))
      .positional(easel_test::value("HEIGHT", height))
      .flag("--full", full);
  if (!options.parse(argc, argv)) return 2;
  ofAppGlutWindow window;
  ofOpenWindow(&window, width, height, full ? OF_SCREEN_FULL : OF_SCREEN_WINDOW);
  ofStartApp(new SizeReporter());
  return 0;
}
