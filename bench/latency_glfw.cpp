// GLFW's side of the pointer latency benchmark: the same square at the
// pointer as latency_sketch, in the loop GLFW's users write: poll the events
// (the cursor callback stores the pointer), update (the square takes the
// stored place), draw, swap. Unpaced, as the kit's unpaced sketches are.
#include <GLFW/glfw3.h>

#include <cstdio>

#include "latency_refresh.h"
#include "latency_square.h"

namespace {

int pointerX = -100, pointerY = -100;  // window pixels; off the window until the pointer comes
int squareX = -100, squareY = -100;    // where the square is drawn

void cursorMoved(GLFWwindow*, double x, double y) {
  pointerX = static_cast<int>(x);
  pointerY = static_cast<int>(y);
}

}  // namespace

int main() {
  if (!glfwInit()) {
    std::fprintf(stderr, "latency_glfw: glfwInit failed\n");
    return 1;
  }
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  GLFWwindow* window = glfwCreateWindow(latency_square::kSize, latency_square::kSize, "", nullptr, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "latency_glfw: no window\n");
    return 1;
  }
  glfwMakeContextCurrent(window);
  glfwSetCursorPosCallback(window, cursorMoved);
  while (!glfwWindowShouldClose(window)) {
    glfwPollEvents();
    squareX = pointerX;
    squareY = pointerY;
    latency_square::draw(squareX, squareY);
    latency_refresh::waitIfPreloaded();
    glfwSwapBuffers(window);
  }
  glfwTerminate();
  return 0;
}
