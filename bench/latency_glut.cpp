// The reference side of the pointer latency benchmark: the same square at the
// pointer as latency_sketch, written straight on freeglut the way its users
// pace a loop.
//
//   latency_glut timer   a 16 ms timer, re-armed each time, asks for a redisplay
//                        (60 frames a second, the kit's period at 60)
//   latency_glut idle    unpaced: the idle callback asks for a redisplay
//   latency_glut input   draws only when the pointer moves: the floor of what
//                        any loop can reach on this server and driver
//
// The passive-motion callback stores the pointer; the display callback draws
// the square there.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kTimerMillis = 16;
constexpr int kSize = 500;

int pointerX = -100, pointerY = -100;  // window pixels; off the window until the pointer comes
bool redrawOnInput = false;

void display() {
  glViewport(0, 0, kSize, kSize);
  glClearColor(30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, kSize, kSize, 0.0, -1.0, 1.0);  // pixels, y downward
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3ub(240, 180, 40);
  const float x = static_cast<float>(pointerX), y = static_cast<float>(pointerY);
  glRectf(x - 10.0f, y - 10.0f, x + 10.0f, y + 10.0f);
  glutSwapBuffers();
}

void hover(int x, int y) {
  pointerX = x;
  pointerY = y;
  if (redrawOnInput) glutPostRedisplay();
}

void tick(int) {
  glutTimerFunc(kTimerMillis, tick, 0);
  glutPostRedisplay();
}

void idle() { glutPostRedisplay(); }

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc == 2 ? argv[1] : "";
  const bool timer = std::strcmp(mode, "timer") == 0, unpaced = std::strcmp(mode, "idle") == 0;
  redrawOnInput = std::strcmp(mode, "input") == 0;
  if (!timer && !unpaced && !redrawOnInput) {
    std::fprintf(stderr, "usage: latency_glut timer|idle|input\n");
    return 2;
  }
  int glutArgc = 1;
  glutInit(&glutArgc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
  glutInitWindowPosition(0, 0);  // on the screen, where every pixel can be read back
  glutInitWindowSize(kSize, kSize);
  glutCreateWindow("");
  glutDisplayFunc(display);
  glutPassiveMotionFunc(hover);
  if (timer) glutTimerFunc(kTimerMillis, tick, 0);
  if (unpaced) glutIdleFunc(idle);
  glutMainLoop();
  return 0;
}
