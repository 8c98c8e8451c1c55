// Console colours as ANSI escapes, written only where standard output is a terminal.
#include "frame/platform.h"

#include <unistd.h>

#include <cstdio>

namespace easel::platform {
namespace {

int terminalOverride = -1;  // -1 real isatty test, 0 or 1 forced (tests)

}  // namespace

bool stdoutIsTerminal() {
  if (terminalOverride >= 0) return terminalOverride != 0;
  return isatty(STDOUT_FILENO) != 0;
}

void consoleEscape(std::uint16_t attribute, char* out) {
  // Console words name colours as blue=1, green=2, red=4; ANSI as red=1,
  // green=2, blue=4.
  auto ansi = [](unsigned bits) {
    return ((bits & 4u) ? 1 : 0) | ((bits & 2u) ? 2 : 0) | ((bits & 1u) ? 4 : 0);
  };
  const int fg = ansi(attribute & 7u) + ((attribute & 0x08u) ? 90 : 30);
  const int bg = ansi((attribute >> 4) & 7u) + ((attribute & 0x80u) ? 100 : 40);
  std::snprintf(out, 32, "\x1b[0;%d;%dm", fg, bg);
}

void tintConsole(std::uint16_t attribute) {
  if (!stdoutIsTerminal()) return;
  char escape[32];
  consoleEscape(attribute, escape);
  std::fputs(escape, stdout);
}

namespace testing {
void forceTerminal(int isTerminal) { terminalOverride = isTerminal; }
}  // namespace testing

}  // namespace easel::platform
