// The followers sketch with a namespace-scope listener in another translation
// unit (listener.cpp). This file only opens the window and reports on standard
// error: "main" when main starts, "window <X id>" once the window is open,
// "drawn" after the first display pass.
#include "easel.h"
#include "frame/platform.h"
#include "sketch/followers.h"
#include "support/app_output.h"

namespace {

using easel_test::line;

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
  line("main");
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  line("window ", easel::platform::currentWindow());
  ofStartApp(new DrawnProbe());
  return 0;
}
