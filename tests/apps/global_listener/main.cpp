// The followers sketch with a namespace-scope listener in another translation
// unit (listener.cpp). This file only opens the window and reports on standard
// error: "main" when main starts, "window <X id>" once the window is open,
// "drawn" after the first display pass.
#include <cstdio>

#include "easel.h"
#include "frame/platform.h"
#include "sketch/followers.h"

namespace {

void line(const char* text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s\n", text);
  std::fputs(buffer, stderr);
}

class DrawnProbe : public testApp {
 public:
  void draw() override {
    testApp::draw();
    if (!drawn) {
      drawn = true;
      line("drawn");
    }
  }

 private:
  bool drawn = false;
};

}  // namespace

int main() {
  setvbuf(stderr, nullptr, _IONBF, 0);
  line("main");
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  char text[48];
  std::snprintf(text, sizeof text, "window %lu", easel::platform::currentWindow());
  line(text);
  ofStartApp(new DrawnProbe());
  return 0;
}
