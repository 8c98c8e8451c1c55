/*
 * Acts on a window as a second X client and checks what has arrived on the current GLX display's
 * connection. Motion and exposure requests travel over a connection opened and closed within the
 * call, so they reach the window's owner by way of the server. The two queue checks use the
 * calling thread's current GLX display instead, and return false when there is none.
 */
#include "x_client.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <thread>

namespace x_client {

namespace {
// Sent to the window itself: the pointer of a shared test server may be over
// another test's window, which would get a real move.
void sendMotion(Display* display, Window window, int x, int y) {
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.window = window;
  event.xmotion.root = DefaultRootWindow(display);
  event.xmotion.x = x;
  event.xmotion.y = y;
  event.xmotion.same_screen = True;
  XSendEvent(display, window, False, PointerMotionMask, &event);
}
}  // namespace

void moveOver(unsigned long window, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  sendMotion(display, static_cast<Window>(window), x, y);
  XSync(display, False);
  XCloseDisplay(display);
}

bool waitUntilReadable(double seconds) {
  Display* glut = glXGetCurrentDisplay();
  if (glut == nullptr) return false;
  // Events Xlib has already read are gone from the socket, so poll alone would wait on despite
  // them.
  if (XQLength(glut) > 0) return true;
  pollfd connection{ConnectionNumber(glut), POLLIN, 0};
  return poll(&connection, 1, static_cast<int>(seconds * 1000.0)) == 1;
}

bool readIntoQueue() {
  Display* glut = glXGetCurrentDisplay();
  return glut != nullptr && XEventsQueued(glut, QueuedAfterReading) > 0;
}

void exposeAndMoveUntil(unsigned long window, const std::atomic<bool>& stop) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  for (int i = 0; !stop; ++i) {
    // Zero width and height stretch the area to the window's far edges, and True requests the
    // Expose events.
    XClearArea(display, static_cast<Window>(window), 0, 0, 0, 0, True);
    sendMotion(display, static_cast<Window>(window), 10 + i % 400, 20 + i % 300);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  XCloseDisplay(display);
}

}  // namespace x_client
