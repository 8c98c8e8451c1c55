/* Stands in for a slow CPU while a window is made (a program run under
 * valgrind, a machine loaded far past its cores), with an X server that
 * answers all along: preloaded, it holds the process's first XCreateWindow
 * for EASEL_SLOW_CREATE_SECONDS seconds before passing it on. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>

typedef Window (*CreateWindowFn)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
                                 unsigned long, XSetWindowAttributes*);

Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned width, unsigned height,
                     unsigned border, int depth, unsigned windowClass, Visual* visual, unsigned long mask,
                     XSetWindowAttributes* attributes) {
  static int held = 0;
  if (!held) {
    held = 1;
    const char* seconds = getenv("EASEL_SLOW_CREATE_SECONDS");
    struct timespec left = {seconds != NULL ? atoi(seconds) : 0, 0};
    /* A signal (the kit's answer limit, if it were still armed) interrupts
     * the wait; the handler decides what happens, the wait goes on. */
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  CreateWindowFn next = (CreateWindowFn)dlsym(RTLD_NEXT, "XCreateWindow");
  return next(display, parent, x, y, width, height, border, depth, windowClass, visual, mask, attributes);
}
