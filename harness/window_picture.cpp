// X11 code of the readback, kept apart from everything that includes the
// kit's public headers or a test framework.
#include "harness/window_picture.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <cstddef>
#include <cstring>

#include "frame/platform.h"

namespace easel::testing::xpicture {
namespace {

// The harness's own connection: what it reads is what any client sees, not
// something ordered behind GLUT's requests on GLUT's connection.
Display* reader() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

// Errors on the reader's requests are noted, never fatal. Xlib's handler is
// process-wide, so it is set only around one request and then restored.
bool refused = false;
int noteRefusal(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}

// Runs `request` on the reader with errors noted; true when none arrived.
template <class Request>
bool quietly(Display* display, Request request) {
  refused = false;
  const XErrorHandler previous = XSetErrorHandler(noteRefusal);
  request();
  XSync(display, False);
  XSetErrorHandler(previous);
  return !refused;
}

// One channel of an image's pixels: where it sits and how far it reaches.
struct Channel {
  explicit Channel(unsigned long mask) : mask(mask) {
    if (mask == 0) return;
    while (((mask >> shift) & 1u) == 0) ++shift;
    max = mask >> shift;
  }
  // The channel of `pixel`, scaled to 0-255.
  std::uint8_t of(unsigned long pixel) const {
    return max == 0 ? 0 : static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / max);
  }
  unsigned long mask;
  int shift = 0;
  unsigned long max = 0;
};

}  // namespace

namespace {
// Composite 0.2 or later: what automatic redirection needs.
bool hasComposite(Display* display) {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 2;
  return XCompositeQueryExtension(display, &eventBase, &errorBase) &&
         XCompositeQueryVersion(display, &major, &minor) && (major > 0 || minor >= 2);
}
}  // namespace

std::string keepContents(unsigned long window) {
  Display* display = reader();
  if (display == nullptr) return "the harness could not open its own connection to the X display";
  const Window xWindow = static_cast<Window>(window);
  if (hasComposite(display)) {
    // Automatic redirection may be shared with a compositing window manager;
    // the server still shows the window as before.
    if (quietly(display, [&] { XCompositeRedirectWindow(display, xWindow, CompositeRedirectAutomatic); })) return "";
  }
  XSetWindowAttributes keep;
  keep.backing_store = Always;
  if (quietly(display, [&] { XChangeWindowAttributes(display, xWindow, CWBackingStore, &keep); })) return "";
  return "the X server keeps no copy of the window's contents (neither Composite nor backing store)";
}

std::string hiddenPartsUnreadable() {
  Display* display = reader();
  if (display == nullptr || hasComposite(display)) return "";
  if (DoesBackingStore(DefaultScreenOfDisplay(display)) != NotUseful) return "";
  return "the X server has no Composite extension (0.2 or later) and keeps no backing store: only the parts of the "
         "window that are on the screen and uncovered can be read back";
}

bool waitUntilViewable(unsigned long window, double seconds, void (*pump)()) {
  Display* display = reader();
  if (display == nullptr) return false;
  // freeglut asked for the map when it created the window; the request must
  // have left GLUT's connection.
  if (Display* own = glXGetCurrentDisplay()) XFlush(own);
  easel::platform::PauseLimit limit(seconds);
  while (true) {
    if (pump != nullptr) pump();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      return true;
    }
    if (limit.spent()) return false;
    limit.pause();
  }
}

std::string read(unsigned long window, int left, int top, int& width, int& height, std::vector<std::uint8_t>& rgba,
                 bool finishGl) {
  Display* display = reader();
  if (display == nullptr) return "the harness could not open its own connection to the X display";
  // Front-buffer drawing reaches the window when GL flushes it through GLUT's
  // connection; the server must have handled all of that before the read.
  if (finishGl) glFinish();
  if (Display* own = glXGetCurrentDisplay()) XSync(own, False);

  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, static_cast<Window>(window), &attributes) == 0) {
    return "the X server knows no such window";
  }
  if (left < 0 || top < 0) return "the rectangle to read begins outside the window";
  if (attributes.width - left < width) width = attributes.width - left;
  if (attributes.height - top < height) height = attributes.height - top;
  if (width < 1 || height < 1) return "the window has no pixels to read";

  XImage* image = nullptr;
  const bool answered = quietly(display, [&] {
    image = XGetImage(display, static_cast<Window>(window), left, top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), AllPlanes, ZPixmap);
  });
  if (!answered || image == nullptr) {
    if (image != nullptr) XDestroyImage(image);
    const std::string why = hiddenPartsUnreadable();
    return "the X server refused to give the window's contents (XGetImage)" + (why.empty() ? "" : "; " + why);
  }
  rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 255);
  const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
  // 32-bit pixels in this machine's byte order are read straight from the
  // image (XGetPixel costs a call per pixel); anything else goes through it.
  const std::uint32_t probe = 1;
  const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  const bool direct = image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == littleEndian;
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
    for (int x = 0; x < width; ++x, i += 4) {
      unsigned long pixel = 0;
      if (direct) {
        std::uint32_t word = 0;
        std::memcpy(&word, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof word);
        pixel = word;
      } else {
        pixel = XGetPixel(image, x, y);
      }
      rgba[i] = red.of(pixel);
      rgba[i + 1] = green.of(pixel);
      rgba[i + 2] = blue.of(pixel);
    }
  }
  XDestroyImage(image);
  return "";
}

std::string title(unsigned long window, bool& told) {
  told = false;
  Display* display = reader();
  if (display == nullptr) return "";
  // GLUT sets the title on its own connection: the server handles that
  // before this one asks.
  if (Display* own = glXGetCurrentDisplay()) XSync(own, False);
  char* name = nullptr;
  Status fetched = 0;
  if (!quietly(display, [&] { fetched = XFetchName(display, static_cast<Window>(window), &name); })) {
    if (name != nullptr) XFree(name);
    return "";
  }
  told = true;
  std::string text = fetched != 0 && name != nullptr ? std::string(name) : std::string();
  if (name != nullptr) XFree(name);
  return text;
}

}  // namespace easel::testing::xpicture
