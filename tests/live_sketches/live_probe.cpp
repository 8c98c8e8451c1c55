// live_probe's main, as a sketch's: a 500 by 500 window and the application.
#include "live_probe.h"

int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new live_probeApp());
  return 0;
}
