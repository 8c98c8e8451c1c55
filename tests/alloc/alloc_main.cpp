// Runs the allocation tests in the process's one window, with the callbacks
// and the window watch installed and the first frame drawn, as the sketch's
// entry would leave it before the steady state the tests measure.
#include "support/gl_window.h"

int main(int argc, char** argv) { return easel_test::runTestsInWindow(argc, argv, true); }
