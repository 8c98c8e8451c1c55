// The start-up and memory reference: the least a freeglut program does to
// show the sketch's window with its first frame. It opens the same 500 by 500
// double-buffered RGBA window with alpha and depth, clears it to the sketch's
// dark grey, swaps once and then waits in the main loop until it is ended.
//
// With --squares it also draws the sketch's first frame by hand before that
// one swap (pixel projection, blending, three translucent client-array
// squares), so that what drawing itself costs Mesa can be told apart from
// what the kit costs.
#include <GL/freeglut.h>

#include <cmath>
#include <cstring>

namespace {

bool drawSquares = false;
bool shown = false;

// The kit's pixel projection in core OpenGL 1.1, so that this program needs
// no GLU: a 60-degree frustum seen from straight in front of the window's
// centre, y flipped so that it grows downward.
void pixelProjection() {
  const double dist = 250.0 / std::tan(0.5235988);
  const double nearPlane = dist / 10.0;
  const double half = nearPlane * std::tan(0.5235988);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-half, half, -half, half, nearPlane, dist * 10.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(-250.0, -250.0, -dist);
  glScalef(1.0f, -1.0f, 1.0f);
  glTranslatef(0.0f, -500.0f, 0.0f);
}

void square(float x, float y, float alpha) {
  static float vertices[8];
  const float v[8] = {x - 10, y - 10, x + 10, y - 10, x + 10, y + 10, x - 10, y + 10};
  std::memcpy(vertices, v, sizeof v);
  glColor4f(0.6f, 0.3f, 0.8f, alpha);
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void display() {
  if (shown) return;
  shown = true;
  glClearColor(30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (drawSquares) {
    pixelProjection();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Where the sketch's three squares are on its first frame.
    square(50.0f, 25.0f, 250.0f / 255.0f);
    square(0.0f, 0.0f, 150.0f / 255.0f);
    square(0.0f, 0.0f, 90.0f / 255.0f);
  }
  glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--squares") == 0) drawSquares = true;
  }
  int glutArgc = 1;
  glutInit(&glutArgc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
  glutInitWindowSize(500, 500);
  glutCreateWindow("");
  glutDisplayFunc(display);
  glutMainLoop();
  return 0;
}
