// Standard output: whole writes that wait out a full pipe, terminal or
// socket without holding up an ending signal, and console colours as ANSI
// escapes, written only where it is a terminal.
#include "frame/platform.h"

#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

namespace {

volatile std::sig_atomic_t endingUnderWay = 0;  // a first ending signal no longer stops a wait for room

// Room in standard output now, or something the write will report (the
// reader gone, the descriptor closed).
bool roomNow() {
  struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
  return poll(&out, 1, 0) != 0;
}

// Waits until standard output has room. As in the pacing wait, the ending
// signals stay blocked from the test of the flag to the wait, which unblocks
// them atomically. False when the wait would hold up an ending signal (one
// has come, and no ending is under way yet) or cannot be made.
bool waitForRoom() {
  const sigset_t ending = internal::endingSignalSet();
  sigset_t during;
  pthread_sigmask(SIG_BLOCK, &ending, &during);
  bool room = false;
  while (internal::arrivedSignal == 0 || endingUnderWay != 0) {
    struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
    const int polled = ppoll(&out, 1, nullptr, &during);
    if (polled > 0) {
      room = true;  // or an end the write itself reports
      break;
    }
    if (polled < 0 && errno != EINTR) break;
  }
  pthread_sigmask(SIG_SETMASK, &during, nullptr);
  return room;
}

}  // namespace

void noteEndingUnderWay(bool underWay) { endingUnderWay = underWay ? 1 : 0; }

void writeOut(const OutPiece* pieces, int count) {
  // stdio drops what it could not write when a write fails with EAGAIN, and
  // so would a plain fputs: the line goes out through write itself, after
  // whatever the program's own stdio output holds, to keep their order.
  if (__fpending(stdout) > 0) {
    if (!roomNow() && !waitForRoom()) return;
    std::fflush(stdout);
  }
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
    // Only into room, and no more than room is sure to hold (a pipe with
    // room takes PIPE_BUF bytes whole): a write that finds none on a
    // blocking descriptor waits in the kernel, which restarts it after the
    // kit's signal handler (SA_RESTART), so that a reader that stopped
    // reading would hold an ending signal up for ever. One that finds some
    // writes what fits, and returns early for a signal.
    if (!roomNow() && !waitForRoom()) return;
    struct iovec part[kMostPieces];
    int parts = 0;
    for (std::size_t room = PIPE_BUF; first + parts < used && room > 0; ++parts) {
      part[parts] = left[first + parts];
      if (part[parts].iov_len > room) part[parts].iov_len = room;
      room -= part[parts].iov_len;
    }
    const ssize_t wrote = writev(STDOUT_FILENO, part, parts);
    if (wrote < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return;  // nobody reads any more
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
