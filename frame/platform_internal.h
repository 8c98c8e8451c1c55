#pragma once
// What the ending-signal side of the platform layer leaves for the pacing
// wait, which must end at once when a signal that ends the sketch arrives.
// Not installed.

#include <csignal>

namespace easel::platform::internal {

// Hidden, so that a shared build reads them as directly as a static one.

// SIGINT, SIGTERM and SIGHUP.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
[[gnu::visibility("hidden")]] sigset_t endingSignalSet();

// The ending signal that has arrived, or 0. Written only by the handler.
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t arrivedSignal;

// The loop's thread is asked to stop where it next can (wakeLoop): another
// thread's exit waits for it. Never cleared.
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t loopWakeAsked;

// GLUT's X connection as the pacing wait watches it: its descriptor, or -1
// without a current context or once the connection is lost; and whether
// Xlib already holds events for it (read while answering a request, or
// still in its buffer), which no wait on the descriptor would see. The
// check flushes what is queued for the server, so that nothing the sketch
// asked for is held up while the loop waits.
[[gnu::visibility("hidden")]] int inputDescriptor();
[[gnu::visibility("hidden")]] bool inputQueued();
// The same without the flush and the read, for a tick that does not wait:
// events Xlib has queued, or bytes on the descriptor.
[[gnu::visibility("hidden")]] bool inputWaitingNow();

// The size the server gives `drawable`, asked of Xlib itself: the kit's own
// questions are not cut to what GL draws (see limitDrawableSize). False
// when the request fails. `display` is an Xlib Display*.
[[gnu::visibility("hidden")]] bool serverSize(void* display, unsigned long drawable, int& width, int& height);
// From now on XGetGeometry of `window` on the connection `display` (an
// Xlib Display*), the kit's window as Mesa asks of it, answers as
// platform_glx.cpp says: 1 by 1 when the request fails, no more than the
// limit below when the server gives more. Every other drawable, and this
// one on any other connection, gets Xlib's answer.
[[gnu::visibility("hidden")]] void guardGeometryOf(void* display, unsigned long window);
// The limit: `width` by `height`, the largest the window's GL draws. A
// larger window, imposed by another client, would otherwise have Mesa
// allocate and rasterise buffers its own limits do not allow.
[[gnu::visibility("hidden")]] void limitDrawableSize(int width, int height);

}  // namespace easel::platform::internal
