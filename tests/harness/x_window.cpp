/*
 * Acts on a window, given by its id, over one X connection that is opened at first use and shared
 * by both calls; each ends in XSync, so the server has processed the request before the caller
 * goes on.
 */
#include "x_window.h"

#include <X11/Xlib.h>

namespace harness_test {
namespace {
Display* other() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}
}  // namespace

void requestClose(unsigned long window) {
  Display* display = other();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display, static_cast<Window>(window), False, NoEventMask, &event);
  XSync(display, False);
}

void destroyWindow(unsigned long window) {
  Display* display = other();
  XDestroyWindow(display, static_cast<Window>(window));
  XSync(display, False);
}

}  // namespace harness_test
