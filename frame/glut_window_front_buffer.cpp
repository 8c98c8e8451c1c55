// HACK: Mesa 25.0's softpipe (Debian 13) corrupts the heap at exit after a
// run that drew to the front buffer (auto-clear off). Drawing to GL_FRONT
// leaves softpipe's front buffer mapped; freeglut's exit-time teardown
// destroys the context while it is current, so Mesa destroys it only inside
// XCloseDisplay, after it has freed the drawable and its XImage, and the
// context's unmapping of the front buffer then writes through the freed
// drawable: "double free or corruption (!prev)" or SIGSEGV, status 134 or
// 139 where the sketch ended with 0. llvmpipe has no such path, and Mesa
// 22.3 (Debian 12) is clean on the same program. Making the context
// non-current first does not avoid it, nor does selecting GL_BACK alone, with
// a glFinish or with a swap; a clear of the back buffer after the front
// buffer was drawn does (even one the colour mask keeps from changing a
// pixel), and so do later frames that clear the back buffer and swap.
//
// So the kit leaves the front buffer just before freeglut's teardown: the
// draw buffer back, and the back buffer cleared, which is never shown again.
// It can go once no Mesa in a supported release has that path.
#include <GL/freeglut.h>
#include <unistd.h>

#include <cstdlib>

#include "frame/ending.h"
#include "frame/glut_window_internal.h"
#include "frame/platform.h"

namespace {

pid_t openedBy = 0;  // the process whose exit processing runs freeglut's teardown of this window

// The draw buffer GL has now names the front buffer: the kit's own choice
// while auto-clear is off, or one a sketch made itself and kept.
bool frontBufferSelected() {
  GLint buffer = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &buffer);
  return buffer == GL_FRONT || buffer == GL_FRONT_LEFT || buffer == GL_FRONT_RIGHT || buffer == GL_FRONT_AND_BACK;
}

bool doubleBuffered() {
  GLboolean doubled = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
  return doubled == GL_TRUE;
}

void leaveFrontBufferAtExit() {
  // A forked child's connections point at /dev/null: no GL call there. Nor
  // once the window or the display is gone, where the ending has made no
  // context current.
  if (getpid() != openedBy) return;
  easel::glut::leaveFrontBuffer();
}

}  // namespace

void easel::glut::leaveFrontBufferBeforeTeardown() {
  // Exit handlers run newest first: registered right after glutInit's own,
  // this one runs after every handler of the kit and of the program
  // registered later (the ending's steps among them, which may still draw),
  // and just before freeglut's teardown.
  static bool registered = false;
  openedBy = getpid();
  if (registered) return;
  registered = true;
  std::atexit(leaveFrontBufferAtExit);
  // An exit called on another thread of the program runs freeglut's
  // teardown there, where the context is not current: the loop's thread
  // leaves the front buffer before it hands exit processing back.
  easel::ending::setLoopThreadsLastAct(leaveFrontBuffer);
}

void easel::glut::leaveFrontBuffer() {
  if (easel::platform::displayLost() || easel::platform::windowGone()) return;
  if (easel::platform::currentWindow() == 0) return;
  if (!windowState.window.drawingToFront && !frontBufferSelected()) return;
  // A single-buffered window has nothing else to draw into.
  if (!doubleBuffered()) return;
  glDrawBuffer(GL_BACK);
  // A clear that a scissor box left by the sketch cuts to nothing crashes
  // at exit too, on llvmpipe as well. Nothing draws after this one, so the
  // scissor need not come back.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  windowState.window.drawingToFront = false;
}
