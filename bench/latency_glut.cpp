// The reference side of the pointer latency benchmark: the same square at the
// pointer as latency_sketch, written straight on freeglut the way its users
// pace a loop.
//
//   latency_glut timer    a 16 ms timer, re-armed each time, asks for a redisplay
//                         (60 frames a second, the kit's period at 60)
//   latency_glut idle     unpaced: the idle callback asks for a redisplay, and the
//                         display callback draws at the pointer
//   latency_glut update   unpaced: the idle callback is the update, taking the
//                         pointer for the square, then asks for a redisplay
//   latency_glut input    draws only when the pointer moves: the floor of what
//                         any loop can reach on this server and driver
//
// The passive-motion callback stores the pointer; the display callback draws
// the square.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>

#include "latency_square.h"

namespace {

constexpr unsigned kTimerMillis = 16;

int pointerX = -100, pointerY = -100;  // window pixels; off the window until the pointer comes
int squareX = -100, squareY = -100;    // where `update` put the square
bool redrawOnInput = false;
bool drawAtUpdate = false;  // the square where the last update put it, not at the pointer

void display() {
  latency_square::draw(drawAtUpdate ? squareX : pointerX, drawAtUpdate ? squareY : pointerY);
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

void update() {
  squareX = pointerX;
  squareY = pointerY;
  glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc == 2 ? argv[1] : "";
  const bool timer = std::strcmp(mode, "timer") == 0, unpaced = std::strcmp(mode, "idle") == 0;
  drawAtUpdate = std::strcmp(mode, "update") == 0;
  redrawOnInput = std::strcmp(mode, "input") == 0;
  if (!timer && !unpaced && !drawAtUpdate && !redrawOnInput) {
    std::fprintf(stderr, "usage: latency_glut timer|idle|update|input\n");
    return 2;
  }
  int glutArgc = 1;
  glutInit(&glutArgc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
  glutInitWindowPosition(0, 0);  // on the screen, where every pixel can be read back
  glutInitWindowSize(latency_square::kSize, latency_square::kSize);
  glutCreateWindow("");
  glutDisplayFunc(display);
  glutPassiveMotionFunc(hover);
  if (timer) glutTimerFunc(kTimerMillis, tick, 0);
  if (unpaced) glutIdleFunc(idle);
  if (drawAtUpdate) glutIdleFunc(update);
  glutMainLoop();
  return 0;
}
