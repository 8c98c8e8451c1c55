#include "window_title.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace example_test {

std::string windowTitle(unsigned long window) {
  // GLUT sets the title on its own connection: have the server handle that
  // before another connection asks.
  if (Display* own = glXGetCurrentDisplay()) XSync(own, False);
  static Display* reader = XOpenDisplay(nullptr);
  if (reader == nullptr) return "";
  char* name = nullptr;
  std::string title;
  if (XFetchName(reader, static_cast<Window>(window), &name) != 0 && name != nullptr) title = name;
  if (name != nullptr) XFree(name);
  return title;
}

}  // namespace example_test
