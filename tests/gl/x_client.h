#pragma once
// What another X client does to the gl tier's window, from a connection of
// the test's own, and what GLUT's connection has waiting. Free of X11 types,
// whose macros break GoogleTest.

#include <atomic>

namespace x_client {

// Tells `window` the pointer moved to (x, y) in its pixels, as the server
// would (a MotionNotify sent to it).
void moveOver(unsigned long window, int x, int y);
// Waits (`seconds` at most) until GLUT's connection has something to read
// or Xlib has queued it already.
bool waitUntilReadable(double seconds);
// Has Xlib read what GLUT's connection has waiting into its queue, as it
// does while the sketch draws or updates (a reply read after events): no
// wait on the descriptor sees it then. True when events are queued.
bool readIntoQueue();
// Until `stop`: asks the server for exposures of the whole window and moves
// the pointer over it, as fast as the server takes them.
void exposeAndMoveUntil(unsigned long window, const std::atomic<bool>& stop);

}  // namespace x_client
