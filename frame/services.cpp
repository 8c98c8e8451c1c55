#include "frame/services_internal.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/app_runner.h"
#include "frame/platform.h"

namespace {

// The first reading is taken during static initialisation, so a program that
// never restarts the clock measures from load; so does the first display
// pass's interval.
std::uint32_t clockStart = easel::platform::nowMillis();  // ms

int logThreshold = OF_WARNING;

// glibc's rand yields 31 bits; the kit's scalings divide by 32768, so keep the
// top 15 (the low bits of glibc's generator are the weaker ones).
float drawFifteenBits() { return static_cast<float>(std::rand() >> 16); }

const char* prefixFor(int level) {
  switch (level) {
    case OF_VERBOSE: return "OF_VERBOSE: ";
    case OF_NOTICE: return "OF_NOTICE: ";
    case OF_WARNING: return "OF_WARNING: ";
    case OF_ERROR: return "OF_ERROR: ";
    case OF_FATAL_ERROR: return "OF_FATAL_ERROR: ";
    default: return "";
  }
}

}  // namespace

void ofRestartClock() { clockStart = easel::platform::nowMillis(); }

std::uint32_t easel::clockStartMillis() { return clockStart; }

int ofMillisSinceStart() {
  return static_cast<int>(static_cast<std::int32_t>(easel::platform::nowMillis() - clockStart));
}

float ofSecondsSinceStart() {
  const auto elapsed = static_cast<std::int32_t>(easel::platform::nowMillis() - clockStart);
  return static_cast<float>(static_cast<double>(elapsed) / 1000.0);
}

int ofTickMillis() { return static_cast<int>(static_cast<std::int32_t>(easel::platform::nowMillis())); }

void ofReseedRandom() { std::srand(easel::platform::tickCount()); }

void ofSeedRandomWith(int seed) { std::srand(static_cast<unsigned>(seed)); }

float ofRandomRange(float a, float b) {
  if (a == b) return a;
  const float low = b < a ? b : a;
  const float high = b < a ? a : b;
  const float range = high - low;
  const float t = drawFifteenBits() * range;
  const float result = low + t / 32768.0f;
  // Rounding the last step lands on high itself when high's float spacing is
  // coarse next to range / 32768 (say -1000 to -999.5): keep the promise of
  // staying below it with the nearest float under high.
  if (result >= high) return std::nextafter(high, low);
  return result;
}

float ofRandomUnit() { return drawFifteenBits() / 32768.0f; }

float ofRandomSigned() { return drawFifteenBits() / 32768.0f * 2.0f - 1.0f; }

float ofRandomX() {
  const int width = ofWindowWidth();
  return width == 0 ? 0.0f : ofRandomRange(0.0f, static_cast<float>(width));
}

float ofRandomY() {
  const int height = ofWindowHeight();
  return height == 0 ? 0.0f : ofRandomRange(0.0f, static_cast<float>(height));
}

void ofSetLogThreshold(int level) { logThreshold = level; }
int ofGetLogThreshold() { return logThreshold; }

namespace {

// One whole line, written at once: a sketch's log is read as it runs, often
// through a pipe or a file, and a pipe's reader may be slow.
void writeLine(int level, const char* text, std::size_t size) {
  const char* prefix = prefixFor(level);
  const easel::platform::OutPiece line[] = {
      {prefix, std::char_traits<char>::length(prefix)}, {text, size}, {"\n", 1}};
  easel::platform::writeOut(line, 3);
}

}  // namespace

void ofWriteLog(int level, const char* format, ...) {
  if (level < logThreshold) return;
  // Most lines fit here; a longer one is formatted again into the heap.
  char shortLine[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(shortLine, sizeof shortLine, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  if (static_cast<std::size_t>(length) < sizeof shortLine) {
    va_end(again);
    writeLine(level, shortLine, static_cast<std::size_t>(length));
    return;
  }
  std::string longLine(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(&longLine[0], longLine.size(), format, again);
  va_end(again);
  writeLine(level, longLine.data(), static_cast<std::size_t>(length));
}

void ofWriteLogText(int level, const std::string& text) {
  if (level < logThreshold) return;
  // Every byte of the string, NULs included.
  writeLine(level, text.data(), text.size());
}

void ofTintConsole(unsigned short attribute) { easel::platform::tintConsole(attribute); }

void ofUntintConsole() {
  // A terminal's default colours are its user's, not necessarily grey on
  // black: resetting restores exactly what attribute 7 means on a console.
  if (easel::platform::stdoutIsTerminal()) std::fputs("\x1b[0m", stdout);
}

void ofPauseMillis(int milliseconds) { easel::platform::sleepMillis(milliseconds); }

void ofSetSwapSync(bool on) { easel::platform::setSwapInterval(on ? 1 : 0); }
