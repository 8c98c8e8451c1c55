// Opens its window at the size given on the command line, reports the
// drawable size after a few frames on standard error, and ends with status 0.
#include <cstdio>
#include <cstdlib>

#include "easel.h"

namespace {
class SizeReporter : public ofBaseApp {
 public:
  void draw() override {
    // The first pass reshapes to the windowed size; GLUT carries that out a
    // pass or two later.
    if (++passes == 6) {
      std::fprintf(stderr, "size %d %d\n", ofWindowWidth(), ofWindowHeight());
      std::exit(0);
    }
  }

 private:
  int passes = 0;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sized_window WIDTH HEIGHT\n");
    return 2;
  }
  ofAppGlutWindow window;
  ofOpenWindow(&window, std::atoi(argv[1]), std::atoi(argv[2]), OF_SCREEN_WINDOW);
  ofStartApp(new SizeReporter());
  return 0;
}
