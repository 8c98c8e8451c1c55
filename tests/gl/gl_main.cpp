// Runs the gl tier in the process's one real window, without the main loop:
// tests call the display pass, idle tick and callbacks themselves.
#include "support/gl_window.h"

int main(int argc, char** argv) { return easel_test::runTestsInWindow(argc, argv, false); }
