/* Preloaded by a process test: says which buffer GL draws into at the moment
 * a current context is destroyed (freeglut's teardown at exit), one line on
 * standard error, "context goes with draw buffer 0xNNNN" (0x405 GL_BACK,
 * 0x404 GL_FRONT), or "context goes, not current" for another one, before
 * passing the call on. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef void (*DestroyContextFn)(Display*, GLXContext);

static void say(const char* line) {
  ssize_t ignored = write(STDERR_FILENO, line, strlen(line));
  (void)ignored;
}

void glXDestroyContext(Display* display, GLXContext context) {
  if (context != NULL && context == glXGetCurrentContext()) {
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    char line[64];
    snprintf(line, sizeof line, "context goes with draw buffer 0x%x\n", (unsigned)buffer);
    say(line);
  } else {
    say("context goes, not current\n");
  }
  DestroyContextFn next = (DestroyContextFn)dlsym(RTLD_NEXT, "glXDestroyContext");
  next(display, context);
}
