// The line writer of the test programs: integers at their limits, lines of
// every length whole and in one write up to PIPE_BUF, and writes that signals
// interrupt or cut short carried on to the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/app_output.h"

namespace {

using easel_test::writeLine;

// Every byte until the other end is closed (a terminal's controlling side then
// reads EIO), and the size of each read: on a packet-mode pipe each read
// returns exactly one write.
std::string drain(int fd, std::vector<std::size_t>* reads = nullptr) {
  std::string all;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return all;
    all.append(chunk, static_cast<std::size_t>(n));
    if (reads != nullptr) reads->push_back(static_cast<std::size_t>(n));
  }
}

// What a line of these pieces is, as a pipe's reader receives it.
template <class... Pieces>
std::string written(const Pieces&... pieces) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  writeLine(fds[1], pieces...);
  close(fds[1]);
  const std::string got = drain(fds[0]);
  close(fds[0]);
  return got;
}

// Text that shows a piece moved or lost anywhere along it.
std::string pattern(std::size_t bytes) {
  std::string text(bytes, ' ');
  for (std::size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

struct IntegerRow {
  const char* name;
  std::string got;
  const char* want;
};

TEST(LinePieces, IntegersInDecimalAtTheirLimits) {
  const IntegerRow rows[] = {
      {"zero", written(0), "0\n"},
      {"one digit", written(7), "7\n"},
      {"minus one", written(-1), "-1\n"},
      {"a power of ten keeps its zeros", written(1000000), "1000000\n"},
      {"INT_MIN", written(INT_MIN), "-2147483648\n"},
      {"INT_MAX", written(INT_MAX), "2147483647\n"},
      {"SHRT_MIN", written(static_cast<short>(SHRT_MIN)), "-32768\n"},
      {"UINT_MAX", written(UINT_MAX), "4294967295\n"},
      {"an X window id", written(0x2a00001UL), "44040193\n"},
      {"LLONG_MIN", written(LLONG_MIN), "-9223372036854775808\n"},
      {"LLONG_MAX", written(LLONG_MAX), "9223372036854775807\n"},
      {"ULLONG_MAX", written(ULLONG_MAX), "18446744073709551615\n"},
      {"int64_t -1", written(std::int64_t{-1}), "-1\n"},
      {"unsigned zero", written(0u), "0\n"},
  };
  for (const IntegerRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got, row.want);
  }
}

TEST(LinePieces, TextOfEveryKindAndIntegersMakeOneLine) {
  const std::string owned = "title ";
  const char* nothing = nullptr;
  EXPECT_EQ(written(owned, 120L, " ", 1), "title 120 1\n");
  EXPECT_EQ(written("draw ", 3, " @", -4, ",", 250), "draw 3 @-4,250\n");
  EXPECT_EQ(written(std::string_view("a\0b", 3), nothing, "c"), std::string("a\0bc\n", 5));
  EXPECT_EQ(written(), "\n");
}

TEST(LineWrites, OneWriteUpToPipeBufAndNothingCutBeyond) {
  // A packet-mode pipe hands each write to one read, so the reads show the
  // writes; a write of more than PIPE_BUF is split into PIPE_BUF packets.
  const std::size_t lengths[] = {1, 64, 97, 1000, PIPE_BUF - 1, PIPE_BUF, PIPE_BUF + 1, 3 * PIPE_BUF + 100};
  for (std::size_t length : lengths) {
    SCOPED_TRACE(::testing::Message() << "line of " << length << " bytes with its newline");
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_DIRECT), 0) << "no packet-mode pipes here";
    const std::string text = pattern(length - 1);
    // Several pieces, so that a write per piece would show.
    const std::string_view half(text.data(), text.size() / 2);
    writeLine(fds[1], half, std::string_view(text).substr(half.size()));
    close(fds[1]);
    std::vector<std::size_t> reads;
    const std::string got = drain(fds[0], &reads);
    close(fds[0]);

    EXPECT_TRUE(got == text + "\n") << "got " << got.size() << " bytes";
    std::vector<std::size_t> writes(length / PIPE_BUF, PIPE_BUF);
    if (length % PIPE_BUF != 0) writes.push_back(length % PIPE_BUF);
    EXPECT_EQ(reads, writes);
  }
}

// A pseudo-terminal: fds[0] its controlling side, fds[1] the terminal a
// program writes to, raw so that its bytes arrive as written.
bool openTerminal(int fds[2]) {
  fds[0] = posix_openpt(O_RDWR | O_NOCTTY);
  if (fds[0] < 0 || grantpt(fds[0]) != 0 || unlockpt(fds[0]) != 0) return false;
  fds[1] = open(ptsname(fds[0]), O_RDWR | O_NOCTTY);
  termios mode{};
  if (fds[1] < 0 || tcgetattr(fds[1], &mode) != 0) return false;
  cfmakeraw(&mode);
  return tcsetattr(fds[1], TCSANOW, &mode) == 0;
}

std::atomic<int> signalsCaught{0};
void countSignal(int) { signalsCaught.fetch_add(1); }

TEST(LineWrites, WritesInterruptedOrCutShortBySignalsGoOnToTheEnd) {
  // Without SA_RESTART a signal ends a blocked write: with EINTR if nothing
  // went through, with a short count if some did. A pipe takes a write of
  // PIPE_BUF whole or not at all, a terminal takes part of one as its buffer
  // fills. The reader holds back at first, so the writer blocks on a full
  // descriptor while the signals arrive.
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = countSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  const std::string text = pattern(1 << 20);
  for (const char* kind : {"pipe", "terminal"}) {
    SCOPED_TRACE(kind);
    int fds[2];
    if (std::string_view(kind) == "pipe") {
      ASSERT_EQ(pipe(fds), 0);
    } else {
      ASSERT_TRUE(openTerminal(fds));
    }
    signalsCaught = 0;
    int errnoAfter = 0;
    std::thread writer([&] {
      errno = EDOM;
      writeLine(fds[1], text);
      errnoAfter = errno;
      close(fds[1]);
    });
    for (int i = 0; i < 20; ++i) {
      usleep(2000);
      pthread_kill(writer.native_handle(), SIGUSR1);
    }
    const std::string got = drain(fds[0]);
    writer.join();
    close(fds[0]);

    EXPECT_GT(signalsCaught.load(), 0);
    EXPECT_EQ(got.size(), text.size() + 1);
    EXPECT_TRUE(got == text + "\n");
    EXPECT_EQ(errnoAfter, EDOM) << "errno is the writer's own again";
  }
  sigaction(SIGUSR1, &previous, nullptr);
}

TEST(LineWrites, ADescriptorThatTakesNothingLosesTheLineQuietly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  // SIGPIPE ignored, as Poco leaves it: the write fails with EPIPE instead.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
  errno = 0;
  writeLine(fds[1], "nobody reads this");
  EXPECT_EQ(errno, 0);
  close(fds[1]);
  writeLine(fds[1], "closed");  // EBADF
  EXPECT_EQ(errno, 0);
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
