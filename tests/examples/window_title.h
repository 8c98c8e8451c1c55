#pragma once
// The window's title as another X client reads it. Free of X11 types, whose
// macros break GoogleTest.

#include <string>

namespace example_test {

// The title (WM_NAME) of `window`, once everything the current GL context's
// connection has sent is through; "" when the window has none.
std::string windowTitle(unsigned long window);

}  // namespace example_test
