#include "x_client.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <thread>

namespace x_client {

void warpPointer(unsigned long window, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XWarpPointer(display, None, static_cast<Window>(window), 0, 0, 0, 0, x, y);
  XSync(display, False);
  XCloseDisplay(display);
}

bool waitUntilReadable(double seconds) {
  Display* glut = glXGetCurrentDisplay();
  if (glut == nullptr) return false;
  if (XQLength(glut) > 0) return true;
  pollfd connection{ConnectionNumber(glut), POLLIN, 0};
  return poll(&connection, 1, static_cast<int>(seconds * 1000.0)) == 1;
}

void exposeAndMoveUntil(unsigned long window, const std::atomic<bool>& stop) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  for (int i = 0; !stop; ++i) {
    XClearArea(display, static_cast<Window>(window), 0, 0, 0, 0, True);
    XWarpPointer(display, None, static_cast<Window>(window), 0, 0, 0, 0, 10 + i % 400, 20 + i % 300);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  XCloseDisplay(display);
}

}  // namespace x_client
