// A program with an XGetGeometry of its own, as test doubles, tracing shims
// and interposers have: it links the kit, takes every geometry query in the
// process, Mesa's included, and passes each to the kit's guard, as the
// building page tells such a program to. After a few frames it writes on
// standard output how many queries came from Mesa's GLX library and what the
// last of them answered for the window, and ends with status 0.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "easel.h"
#include "support/app_output.h"

extern "C" Status ofGuardedGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                                    unsigned int* width, unsigned int* height, unsigned int* border,
                                    unsigned int* depth);

namespace {
// Mesa may ask from threads of its own.
std::atomic<int> mesaQueries{0};
std::atomic<unsigned> mesaWidth{0};  // pixels, the last answer Mesa got
std::atomic<unsigned> mesaHeight{0};

bool calledFromMesa(const void* returnAddress) {
  Dl_info caller{};
  return dladdr(returnAddress, &caller) != 0 && caller.dli_fname != nullptr &&
         std::strstr(caller.dli_fname, "libGLX_mesa") != nullptr;
}
}  // namespace

extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned int* width,
                               unsigned int* height, unsigned int* border, unsigned int* depth) {
  const Status status = ofGuardedGeometry(display, drawable, root, x, y, width, height, border, depth);
  if (calledFromMesa(__builtin_return_address(0))) {
    ++mesaQueries;
    if (width != nullptr) mesaWidth = *width;
    if (height != nullptr) mesaHeight = *height;
  }
  return status;
}

namespace {
class Reporter : public ofBaseApp {
 public:
  void draw() override {
    ofDrawRect(10.0f, 10.0f, 20.0f, 20.0f);
    if (++passes < 5) return;
    easel_test::line("mesa queries ", mesaQueries.load());
    easel_test::line("mesa answer ", mesaWidth.load(), " ", mesaHeight.load());
    std::exit(0);
  }

 private:
  int passes = 0;
};
}  // namespace

int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  ofStartApp(new Reporter());
  return 0;
}
