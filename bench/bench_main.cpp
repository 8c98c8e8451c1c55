// Opens the one window every frame benchmark draws into (GLUT cannot be
// initialised twice), lets the first map, reshape and display pass happen as
// they would in the main loop, then runs the benchmarks.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "easel.h"
#include "frame/glut_window_driver.h"

namespace {

std::string glText(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "unknown";
}

}  // namespace

void easel_bench::attachApp(ofBaseApp* app) {
  easel::glut::beginRun(app);
  // The sketch asks for vertical sync; a benchmark must not wait for it.
  ofSetSwapSync(false);
}

void easel_bench::detachApp() { easel::glut::detachApp(); }

void easel_bench::kitFrame() {
  easel::glut::tickUntilUpdated();
  easel::glut::displayPass();
}

int main(int argc, char** argv) {
  // Mesa reads this when the context is made; 0 means a swap never waits.
  setenv("vblank_mode", "0", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  static ofAppGlutWindow window;
  ofOpenWindow(&window, easel_bench::kWindowSize, easel_bench::kWindowSize, OF_SCREEN_WINDOW);
  window.installCallbacks();
  // The map, the first reshape and the unrequested first display pass.
  easel::glut::pumpUntilFirstFrame();

  benchmark::AddCustomContext("gl_renderer", glText(GL_RENDERER));
  benchmark::AddCustomContext("gl_version", glText(GL_VERSION));

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
