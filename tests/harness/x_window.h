#pragma once
// What other X clients do to the harness's window, from a connection of the
// test's own. Free of X11 types, whose macros break GoogleTest.

namespace harness_test {

// What a window manager sends when the user closes the window (WM_DELETE_WINDOW).
void requestClose(unsigned long window);
// Another client destroys the window.
void destroyWindow(unsigned long window);

}  // namespace harness_test
