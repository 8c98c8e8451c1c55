// X11 code for the gl tier, apart from every GoogleTest translation unit.
#include "support/x11_readback.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace easel_test {
namespace {

// The reader's own connection: a read through GLUT's connection would be
// ordered with GLUT's requests, but the point is to see what any client sees.
Display* reader() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

bool refused = false;
int noteRefusal(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}

// Channel value of `pixel` under `mask`, scaled to 8 bits.
int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255u / max);
}

}  // namespace

std::array<int, 3> ShownImage::at(int x, int y) const {
  const std::size_t i = (static_cast<std::size_t>(y - top) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x - left)) * 3u;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

ShownImage readShownWindow(int left, int top, int width, int height, bool finishGl) {
  ShownImage image;
  Display* display = reader();
  const Window window = glXGetCurrentDrawable();
  if (display == nullptr || window == 0) return image;

  if (finishGl) glFinish();
  if (Display* own = glXGetCurrentDisplay()) XSync(own, False);

  refused = false;
  XErrorHandler previous = XSetErrorHandler(noteRefusal);
  XImage* picture = XGetImage(display, window, left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (picture == nullptr || refused) {
    if (picture != nullptr) XDestroyImage(picture);
    return image;
  }

  image.left = left;
  image.top = top;
  image.width = width;
  image.height = height;
  image.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(picture, x, y);
      image.rgb.push_back(static_cast<unsigned char>(channel(pixel, picture->red_mask)));
      image.rgb.push_back(static_cast<unsigned char>(channel(pixel, picture->green_mask)));
      image.rgb.push_back(static_cast<unsigned char>(channel(pixel, picture->blue_mask)));
    }
  }
  XDestroyImage(picture);
  return image;
}

bool prepareWindowForReading() {
  Display* display = reader();
  const Window window = glXGetCurrentDrawable();
  if (display == nullptr || window == 0) return false;
  // Every gl test process puts its window at the same place; without a kept
  // copy, what a covered window shows is undefined.
  XSetWindowAttributes keep;
  keep.backing_store = Always;
  XChangeWindowAttributes(display, window, CWBackingStore, &keep);
  XSync(display, False);
  // freeglut asked for the map when it created the window; make sure the
  // request has left GLUT's connection.
  if (Display* own = glXGetCurrentDisplay()) XFlush(own);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace easel_test
