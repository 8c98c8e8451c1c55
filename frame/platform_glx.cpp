// The swap interval through the first swap-control extension GLX lists for the screen, the test of that list, letting go of the context, and a geometry query of the kit's window that Mesa survives.
#include "frame/platform.h"
#include "frame/platform_internal.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <cstring>

namespace {

using GeometryQuery = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*,
                                 unsigned int*, unsigned int*);

GeometryQuery xlibGeometry() {
  static const GeometryQuery xlib = [] {
    if (auto next = reinterpret_cast<GeometryQuery>(dlsym(RTLD_NEXT, "XGetGeometry"))) return next;
    // Xlib ahead of a shared kit in the program's order: nothing comes next.
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return library != nullptr ? reinterpret_cast<GeometryQuery>(dlsym(library, "XGetGeometry")) : nullptr;
  }();
  return xlib;
}

// The one drawable the guard answers for: the kit's window, asked through
// GLUT's connection, as Mesa asks. Unset (null, 0) until the window is
// watched; the limits are 0 until it is open.
struct GuardedWindow {
  Display* display = nullptr;
  Drawable window = 0;
  unsigned int widthLimit = 0;  // pixels: the largest drawable the window's GL draws
  unsigned int heightLimit = 0;
};
GuardedWindow guarded;

}  // namespace

// Mesa's software rasteriser asks the window's size with XGetGeometry before
// it draws and uses the answer without looking at the status or at its own
// limits. When another client has destroyed the window (or the display is
// gone) the request fails, Xlib leaves the outputs as they were, and Mesa
// sizes its buffers from uninitialised stack memory: shared memory and copies
// of any size, a heap corrupted under the sketch a frame later (seen with the
// window destroyed mid-frame). When another client makes the window larger
// than GL draws (32767 by 32767), Mesa allocates and rasterises buffers of
// that size before the kit hears of the change, and its threads crash. The
// kit cannot learn of either before Mesa asks, so for its own window, asked
// on GLUT's connection, the query answers 1 by 1 where the server gives no
// answer, and no more than the largest drawable where it gives more; for
// callers that look at the status nothing else changes. Every other drawable
// and connection gets Xlib's answer untouched: a host program's pixmaps, its
// windows and its root are not the kit's to cut. Seen with Mesa 22.3; it
// can go once Mesa checks the status of its geometry query.
extern "C" __attribute__((visibility("default"))) Status ofGuardedGeometry(Display* display, Drawable drawable,
                                                                           Window* root, int* x, int* y,
                                                                           unsigned int* width, unsigned int* height,
                                                                           unsigned int* border, unsigned int* depth) {
  const GeometryQuery xlib = xlibGeometry();
  if (drawable == 0 || drawable != guarded.window || display != guarded.display) {
    return xlib != nullptr ? xlib(display, drawable, root, x, y, width, height, border, depth) : 0;
  }
  if (root != nullptr) *root = 0;
  if (x != nullptr) *x = 0;
  if (y != nullptr) *y = 0;
  if (width != nullptr) *width = 1;
  if (height != nullptr) *height = 1;
  if (border != nullptr) *border = 0;
  if (depth != nullptr) *depth = 0;
  if (xlib == nullptr) return 0;
  const Status status = xlib(display, drawable, root, x, y, width, height, border, depth);
  if (status != 0) {
    if (width != nullptr && guarded.widthLimit != 0 && *width > guarded.widthLimit) *width = guarded.widthLimit;
    if (height != nullptr && guarded.heightLimit != 0 && *height > guarded.heightLimit) {
      *height = guarded.heightLimit;
    }
  }
  return status;
}

// Stands in front of Xlib's for Mesa, which the GL dispatch library loads at
// run time and which finds the symbol through the program's dynamic symbol
// table (the export option is in CMakeLists.txt). Weak, so that a program
// with an XGetGeometry of its own (a test double, a tracing shim) links and
// keeps it; such a program passes what it does not answer itself to
// ofGuardedGeometry to keep Mesa safe (docs/building.md).
extern "C" __attribute__((weak, visibility("default"), alias("ofGuardedGeometry"))) Status XGetGeometry(
    Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned int* width, unsigned int* height,
    unsigned int* border, unsigned int* depth);

namespace easel::platform {

bool hasExtensionToken(const char* list, const char* name) {
  if (list == nullptr || name == nullptr || *name == '\0') return false;
  const std::size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool startsToken = p == list || p[-1] == ' ';
    const bool endsToken = p[length] == ' ' || p[length] == '\0';
    if (startsToken && endsToken) return true;
  }
  return false;
}

SwapControl setSwapInterval(int interval) {
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (display == nullptr || drawable == 0) return SwapControl::Missing;
  // Only what the server-side string lists may be called: the client string
  // and a non-null glXGetProcAddressARB promise nothing here.
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  auto lookUp = [](const char* name) {
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
  };
  if (hasExtensionToken(extensions, "GLX_EXT_swap_control")) {
    using Fn = void (*)(Display*, GLXDrawable, int);
    if (auto fn = reinterpret_cast<Fn>(lookUp("glXSwapIntervalEXT"))) {
      fn(display, drawable, interval);
      return SwapControl::Ext;
    }
  }
  if (hasExtensionToken(extensions, "GLX_MESA_swap_control")) {
    using Fn = int (*)(unsigned int);
    if (auto fn = reinterpret_cast<Fn>(lookUp("glXSwapIntervalMESA"))) {
      fn(static_cast<unsigned int>(interval < 0 ? 0 : interval));
      return SwapControl::Mesa;
    }
  }
  if (hasExtensionToken(extensions, "GLX_SGI_swap_control") && interval > 0) {
    using Fn = int (*)(int);
    if (auto fn = reinterpret_cast<Fn>(lookUp("glXSwapIntervalSGI"))) {
      fn(interval);
      return SwapControl::Sgi;
    }
  }
  return SwapControl::Missing;
}

void dropCurrentContext() {
  if (Display* display = glXGetCurrentDisplay()) glXMakeCurrent(display, None, nullptr);
}

namespace internal {

bool serverSize(void* display, unsigned long drawable, int& width, int& height) {
  const GeometryQuery xlib = xlibGeometry();
  Window root = 0;
  int x = 0, y = 0;
  unsigned int shownWidth = 0, shownHeight = 0, border = 0, depth = 0;
  if (xlib == nullptr || xlib(static_cast<Display*>(display), static_cast<Drawable>(drawable), &root, &x, &y,
                              &shownWidth, &shownHeight, &border, &depth) == 0) {
    return false;
  }
  width = static_cast<int>(shownWidth);
  height = static_cast<int>(shownHeight);
  return true;
}

void guardGeometryOf(void* display, unsigned long window) {
  guarded.display = static_cast<Display*>(display);
  guarded.window = static_cast<Drawable>(window);
}

void limitDrawableSize(int width, int height) {
  guarded.widthLimit = width > 0 ? static_cast<unsigned int>(width) : 0;
  guarded.heightLimit = height > 0 ? static_cast<unsigned int>(height) : 0;
}

}  // namespace internal

}  // namespace easel::platform
