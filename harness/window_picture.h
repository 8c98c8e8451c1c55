#pragma once
// What the X server shows of the window, read through a connection of the
// reader's own: the harness's pictures, and the gl tests' checks of what a
// display pass presented. Not installed; free of X11 types, whose macros
// clash with test frameworks.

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

// What keeps this server from giving back the parts of a window that are
// covered by other windows or lie off the screen: "" where it has Composite
// (0.2 or later) or keeps backing store, otherwise a sentence naming what it
// lacks. The window's parts on the screen and uncovered read back anyway.
std::string hiddenPartsUnreadable();

// Waits, with a deadline of `seconds`, until the window is viewable: drawing
// to the front buffer of an unmapped window shows nothing. `pump`, when
// given, runs between polls so that GLUT can process its events.
bool waitUntilViewable(unsigned long window, double seconds, void (*pump)());

// Reads the `width` by `height` pixels at (`left`, `top`) of the window as
// the server shows them (each side cut to what lies inside the window, and
// `width` and `height` set to what was read) into `rgba`, row by row from the
// top, alpha 255. The server first catches up with the current GL context's
// connection; with `finishGl` the context's pending GL work is finished
// before that, without it only what the program flushed or swapped shows,
// which is how a test sees that a pass flushed. Empty on success, otherwise
// why not.
std::string read(unsigned long window, int left, int top, int& width, int& height, std::vector<std::uint8_t>& rgba,
                 bool finishGl = true);

// The window's title (WM_NAME) as the server has it once GLUT's connection
// is through, the bytes the sketch gave ofSetCaption; "" when it has none.
// `told` is set to false when the server cannot be asked (no connection, no
// such window).
std::string title(unsigned long window, bool& told);

}  // namespace easel::testing::xpicture
