// Opens its window at the size given on the command line (optionally in
// full-screen mode), reports the drawable size, the screen mode and GLUT's
// full-screen flag after a few frames on standard error, and ends with
// status 0.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "easel.h"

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
      std::fprintf(stderr, "size %d %d\n", ofWindowWidth(), ofWindowHeight());
      std::fprintf(stderr, "mode %d full %d\n", ofGetScreenMode(), glutGet(GLUT_FULL_SCREEN));
      std::exit(0);
    }
  }

 private:
  int passes = 0;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "--full") == 0)) {
    std::fprintf(stderr, "usage: sized_window WIDTH HEIGHT [--full]\n");
    return 2;
  }
  ofAppGlutWindow window;
  ofOpenWindow(&window, std::atoi(argv[1]), std::atoi(argv[2]), argc == 4 ? OF_SCREEN_FULL : OF_SCREEN_WINDOW);
  ofStartApp(new SizeReporter());
  return 0;
}
