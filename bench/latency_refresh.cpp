// A swap that waits for the display, for the latency benchmark on a server
// that has none: preloaded (LD_PRELOAD) into a program, it makes every
// glXSwapBuffers wait for the next 1/60 s boundary of CLOCK_MONOTONIC and
// present the frame then, as a swap with vertical sync on waits for the next
// vertical blank. Every program it is loaded into shares the same boundaries,
// as windows on one display share its refresh.
//
// Programs whose toolkit calls glXSwapBuffers through the dynamic linker
// (freeglut, so the kit and freeglut by hand) get the wait without knowing.
// GLFW and SDL2 look glXSwapBuffers up in libGL themselves, past the preload:
// their loops call latency_wait_for_refresh, found with dlsym, right before
// they swap.
#include <GL/glx.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

constexpr std::uint64_t kNanosPerSecond = 1000000000u;
constexpr std::uint64_t kRefreshesPerSecond = 60u;

using SwapBuffers = void (*)(Display*, GLXDrawable);

}  // namespace

// Sleeps until the first 1/60 s boundary after now.
extern "C" [[gnu::visibility("default")]] void latency_wait_for_refresh() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nanos = static_cast<std::uint64_t>(now.tv_sec) * kNanosPerSecond +
                              static_cast<std::uint64_t>(now.tv_nsec);
  const std::uint64_t next = nanos * kRefreshesPerSecond / kNanosPerSecond + 1;  // refreshes since the clock's zero
  const std::uint64_t at = next * kNanosPerSecond / kRefreshesPerSecond;
  const timespec boundary{static_cast<time_t>(at / kNanosPerSecond), static_cast<long>(at % kNanosPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &boundary, nullptr) == EINTR) {
  }
}

extern "C" [[gnu::visibility("default")]] void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  latency_wait_for_refresh();
  real(display, drawable);
}
