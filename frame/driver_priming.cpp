// HACK: the driver's compiler made ready while the window opens, before the
// kit's exit handler is registered.
//
// Seen with Mesa 22.3's llvmpipe and softpipe on LLVM 15 (Debian 12): the
// first draw that compiles a shader has LLVM construct objects of its own on
// first use (llvm::errs(), the value-type lists of its instruction selector,
// its JIT's debugger listener) and register their destructors with exit
// processing then. Exit handlers run newest first, so when those first draws
// come after ofStartApp, exit processing destroys the objects before the
// kit's exit handler runs the application's exit, and a shape compiled there
// crashes inside LLVM (SIGSEGV in SelectionDAGBuilder, every time). Drawn once
// here, they are registered before the exit handler and destroyed after it.
//
// It can go when no driver the kit runs on builds exit-time state lazily, or
// when the kit's exit handler no longer draws through the driver.
#include <GL/gl.h>

#include "frame/glut_window_internal.h"

void easel::glut::primeTheDriver() {
  // A triangle outside the scissor box changes no pixel, yet the driver
  // compiles everything that drawing it needs.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 0, 0);
  static const GLfloat corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, corners);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glFinish();
  glPopClientAttrib();
  glPopAttrib();
}
