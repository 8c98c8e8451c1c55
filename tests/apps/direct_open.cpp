// A window object opened by calling its open directly, without ofOpenWindow,
// as a program that drives its window itself does, then drawing settings in
// that open window: the kit has nothing to say about settings before the
// window. Writes "opened" on standard error once the settings are made, then
// returns from main (status 0).
#include <cstdio>

#include "easel.h"

int main() {
  ofAppGlutWindow window;
  window.open(200, 200, OF_SCREEN_WINDOW);
  ofSetBackground(10, 20, 30);
  ofSmoothOn();
  ofSetStrokeWidth(2.0f);
  std::fputs("opened\n", stderr);
  return 0;
}
