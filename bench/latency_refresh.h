#pragma once
// For loops whose toolkit swaps past the preloaded stand-in of
// latency_refresh.cpp (GLFW, SDL2): the wait for the next refresh, when the
// stand-in is loaded; nothing otherwise.
#include <dlfcn.h>

namespace latency_refresh {

inline void waitIfPreloaded() {
  using Wait = void (*)();
  static const auto wait = reinterpret_cast<Wait>(dlsym(RTLD_DEFAULT, "latency_wait_for_refresh"));
  if (wait != nullptr) wait();
}

}  // namespace latency_refresh
