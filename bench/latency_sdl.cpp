// SDL2's side of the pointer latency benchmark: the same square at the
// pointer as latency_sketch, in the loop SDL's users write: poll the events
// (a motion event stores the pointer), update (the square takes the stored
// place), draw, swap. Unpaced, as the kit's unpaced sketches are.
#include <SDL.h>

#include <cstdio>

#include "latency_refresh.h"
#include "latency_square.h"

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "latency_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("", 0, 0, latency_square::kSize, latency_square::kSize, SDL_WINDOW_OPENGL);
  if (window == nullptr || SDL_GL_CreateContext(window) == nullptr) {
    std::fprintf(stderr, "latency_sdl: %s\n", SDL_GetError());
    return 1;
  }
  int pointerX = -100, pointerY = -100;  // window pixels; off the window until the pointer comes
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      // SDL turns SIGTERM into a quit event.
      if (event.type == SDL_QUIT) {
        SDL_Quit();
        return 0;
      }
      if (event.type == SDL_MOUSEMOTION) {
        pointerX = event.motion.x;
        pointerY = event.motion.y;
      }
    }
    const int squareX = pointerX, squareY = pointerY;
    latency_square::draw(squareX, squareY);
    latency_refresh::waitIfPreloaded();
    SDL_GL_SwapWindow(window);
  }
}
