// Standard output: whole writes that wait out a full non-blocking pipe, and
// console colours as ANSI escapes, written only where it is a terminal.
#include "frame/platform.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frame/platform_internal.h"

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

void writeOut(const OutPiece* pieces, int count) {
  // stdio drops what it could not write when a write fails with EAGAIN, and
  // so would a plain fputs: the line goes out through write itself, after
  // whatever the program's own stdio output holds, to keep their order.
  std::fflush(stdout);
  constexpr int kMostPieces = 8;
  struct iovec left[kMostPieces];
  int first = 0;
  int used = 0;
  for (int i = 0; i < count && used < kMostPieces; ++i) {
    if (pieces[i].size == 0) continue;
    left[used].iov_base = const_cast<char*>(pieces[i].data);
    left[used].iov_len = pieces[i].size;
    ++used;
  }
  while (first < used) {
    const ssize_t wrote = writev(STDOUT_FILENO, left + first, used - first);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return;  // nobody reads any more
      // Full: wait for room, or for a signal that ends the sketch, which
      // must not be held up by a reader that has stopped reading. As in the
      // pacing wait, the ending signals stay blocked from the test of the
      // flag to the wait, which unblocks them atomically.
      const sigset_t ending = internal::endingSignalSet();
      sigset_t during;
      pthread_sigmask(SIG_BLOCK, &ending, &during);
      struct pollfd room = {STDOUT_FILENO, POLLOUT, 0};
      const int polled = internal::arrivedSignal != 0 ? 0 : ppoll(&room, 1, nullptr, &during);
      const int failure = errno;
      const bool signalled = internal::arrivedSignal != 0;
      pthread_sigmask(SIG_SETMASK, &during, nullptr);
      if (signalled || (polled < 0 && failure != EINTR)) return;
      continue;
    }
    auto done = static_cast<std::size_t>(wrote);
    while (first < used && done >= left[first].iov_len) {
      done -= left[first].iov_len;
      ++first;
    }
    if (first < used) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
      left[first].iov_len -= done;
    }
  }
}

namespace testing {
void forceTerminal(int isTerminal) { terminalOverride = isTerminal; }
}  // namespace testing

}  // namespace easel::platform
