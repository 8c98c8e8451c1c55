#pragma once
// What the X server shows of the harness's window, read through a connection
// of the harness's own. Not installed; free of X11 types, whose macros clash
// with test frameworks.

#include <cstdint>
#include <string>
#include <vector>

namespace easel::testing::xpicture {

// Asks the server to keep the window's whole contents in storage of its own
// (Composite's automatic redirection; backing store where the server lacks
// Composite): without it, parts of the window that are covered by other
// windows, or lie off the screen (without a window manager the window sits at
// (-1, -1)), cannot be read back. Empty on success, otherwise why not.
std::string keepContents(unsigned long window);

// Waits, with a deadline of `seconds`, until the window is viewable: drawing
// to the front buffer of an unmapped window shows nothing. `pump` runs
// between polls so that GLUT can process its events.
bool waitUntilViewable(unsigned long window, double seconds, void (*pump)());

// Reads the top-left `width` by `height` pixels of the window as the server
// shows them (each side cut to the window's own where that is smaller, and
// `width` and `height` set to what was read), after finishing the current GL
// context's work and syncing its connection, into `rgba` (row by row from the
// top, alpha 255). Empty on success, otherwise why not.
std::string read(unsigned long window, int& width, int& height, std::vector<std::uint8_t>& rgba);

}  // namespace easel::testing::xpicture
