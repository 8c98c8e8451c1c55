// The harness from a plain main, with no test framework, as a sketch's own
// test program may use it: checks the four corners and Escape, and returns
// non-zero when anything failed. Given --checksum SEED it instead prints the
// checksum of a picture of random squares drawn with that seed, so that runs
// in separate processes can be compared.
#include <easel/testing.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "harness_apps.h"

namespace {

using easel::testing::HarnessOptions;
using easel::testing::SketchHarness;

int failures = 0;

void expect(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++failures;
}

void checkCorners() {
  HarnessOptions options;
  options.width = 240;
  options.height = 160;
  SketchHarness harness(options);
  harness.start<harness_test::CornerApp>();
  harness.step(2);
  const int side = harness_test::kCornerSide;
  const int places[4][2] = {{0, 0}, {240 - side, 0}, {0, 160 - side}, {240 - side, 160 - side}};
  for (int i = 0; i < 4; ++i) {
    const easel::testing::ColourCheck square =
        harness.checkRect(places[i][0], places[i][1], side, side, harness_test::kCornerColours[i], 1);
    expect(static_cast<bool>(square), "corner " + std::to_string(i) + (square ? "" : ": " + square.message()));
  }
  const easel::testing::ColourCheck wrong = harness.checkRect(0, 0, side, side, harness_test::kBackground, 1);
  expect(!wrong && wrong.message().find("100 of 100 pixels are outside") != std::string::npos,
         "a wrong colour fails with a message: " + wrong.message());
  expect(harness.finish() == 0, "finish gives status 0");
}

void checkEscape() {
  SketchHarness harness;
  harness.start<harness_test::CornerApp>();
  harness.step();
  harness.pressKey(OF_KEY_ESC);
  expect(harness.ended() && harness.endReport() == "the sketch ended with status 0",
         "Escape ends the sketch: " + harness.endReport());
  bool threw = false;
  try {
    harness.step();
  } catch (const easel::testing::SketchEnded& e) {
    threw = std::string(e.what()) == "the sketch ended with status 0";
  }
  expect(threw, "stepping an ended sketch throws SketchEnded");
}

int printChecksum(int seed) {
  HarnessOptions options;
  options.randomSeed = seed;
  SketchHarness harness(options);
  harness.start<harness_test::RandomSquaresApp>();
  harness.step(10);
  const easel::testing::Picture& picture = harness.picture();
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const easel::testing::Rgba p = picture.at(x, y);
      colours.insert(std::make_tuple(p.r, p.g, p.b));
    }
  }
  std::printf("checksum %016llx colours %zu\n", static_cast<unsigned long long>(picture.checksum()), colours.size());
  // A picture of the background alone would compare equal across any seeds.
  return colours.size() > 5 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--checksum") == 0) return printChecksum(std::atoi(argv[2]));
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--checksum SEED]\n", argv[0]);
    return 2;
  }
  checkCorners();
  checkEscape();
  checkCorners();  // after a sketch ended itself, the process and its window go on
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
