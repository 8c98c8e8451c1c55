// The swap interval through the first swap-control extension GLX lists for the screen, the test of that list, and letting go of the context.
#include "frame/platform.h"

#include <GL/glx.h>

#include <cstring>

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

}  // namespace easel::platform
