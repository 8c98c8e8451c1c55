// The examples' pictures for docs/examples/, made through the test harness:
// each example runs one scene (pointer, clicks, keys) on the harness's fixed
// clock and seed, so that the same build on the same driver makes the same
// picture every time. ./scripts/gallery runs it once per example, each on a
// private Xvfb of its own.
//   usage: easel_gallery NAME OUT.ppm   (NAME one of the examples)
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include <easel/testing.h>

#include "examples/frame_rate.cpp"
#include "examples/listeners.cpp"
#include "examples/pointer_grid.cpp"
#include "examples/screen.cpp"
#include "examples/styles.cpp"
#include "examples/trails.cpp"

namespace {

using easel::testing::Rgba;
using easel::testing::SketchHarness;

// The scene has reached what the example is about: (x, y) shows about that colour.
void expectShown(const SketchHarness& sketch, int x, int y, Rgba colour) {
  const easel::testing::ColourCheck shown = sketch.picture().checkPixel(x, y, colour, 3);
  if (!shown) throw std::runtime_error("the scene did not get there: " + shown.message());
}

void trails(SketchHarness& sketch) {
  sketch.start<TrailsApp>();
  sketch.step(130);  // the first circle has come round
  expectShown(sketch, 370, 250, {255, 170, 40});
  const double pi = std::acos(-1.0);
  for (int i = 0; i < 240; ++i) {  // a figure of eight, one point a frame
    const double t = i / 240.0 * 2.0 * pi;
    sketch.movePointer(static_cast<int>(250 + 110 * std::sin(t)), static_cast<int>(250 + 110 * std::sin(2 * t)));
    sketch.step();
  }
}

void pointerGrid(SketchHarness& sketch) {
  sketch.start<PointerGridApp>();
  sketch.step();  // pointer input before the first frame is dropped
  sketch.movePointer(325, 175);
  sketch.step();
  expectShown(sketch, 325, 175, {255, 120, 60});
  sketch.movePointer(310, 190);  // off the cell's centre, so that the swell is lopsided
  sketch.step(12);
}

void listeners(SketchHarness& sketch) {
  const int spots[][2] = {{120, 120}, {200, 150}, {280, 180}, {360, 210}, {160, 300}, {240, 330}, {320, 360}};
  const Rgba palette[] = {{0xF0, 0x5A, 0x28}, {0x2E, 0xC4, 0xB6}, {0xFF, 0xD2, 0x3F}, {0x9B, 0x5D, 0xE5}};
  sketch.start<ListenersApp>();
  sketch.step();
  expectShown(sketch, 250, 490, {60, 170, 90});  // the strip
  int i = 0;
  for (const auto& spot : spots) {
    sketch.click(spot[0], spot[1]);
    sketch.step(2);
    expectShown(sketch, spot[0], spot[1], palette[i++ % 4]);
  }
}

void styles(SketchHarness& sketch) {
  sketch.start<StylesApp>();
  sketch.step(4);
  expectShown(sketch, 100, 250, {0xE6, 0x39, 0x46});
}

void screen(SketchHarness& sketch) {
  sketch.start<ScreenApp>();
  sketch.step();
  expectShown(sketch, 250, 250, {250, 200, 60});
  sketch.movePointer(360, 330);
  sketch.pressKey('h');  // the pointer hidden, a marker drawn in its place
  sketch.step(2);
  expectShown(sketch, 360, 330, {255, 80, 80});
}

void frameRate(SketchHarness& sketch) {
  sketch.start<FrameRateApp>();
  sketch.step(45);  // 30 a second: past the first second, which logs the bar
  expectShown(sketch, 22, 315, {120, 220, 90});
}

bool writePpm(const easel::testing::Picture& picture, const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", picture.width(), picture.height());
  const auto& bytes = picture.bytes();
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) std::fwrite(&bytes[i], 1, 3, out);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, std::function<void(SketchHarness&)>> scenes = {
      {"trails", trails}, {"pointer_grid", pointerGrid}, {"listeners", listeners},
      {"styles", styles}, {"screen", screen},             {"frame_rate", frameRate}};
  if (argc != 3 || scenes.count(argv[1]) == 0) {
    std::fprintf(stderr, "usage: easel_gallery NAME OUT.ppm   (NAME:");
    for (const auto& scene : scenes) std::fprintf(stderr, " %s", scene.first.c_str());
    std::fprintf(stderr, ")\n");
    return 2;
  }
  try {
    SketchHarness sketch;
    scenes.at(argv[1])(sketch);
    const easel::testing::Picture shown = sketch.picture();
    sketch.pressKey(OF_KEY_ESC);
    if (sketch.endReport() != "the sketch ended with status 0") {
      std::fprintf(stderr, "%s: Escape did not end it with status 0 (%s)\n", argv[1], sketch.endReport().c_str());
      return 1;
    }
    if (!writePpm(shown, argv[2])) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[1], argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
