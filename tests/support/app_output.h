#pragma once
// The lines a test program writes for the process tests to read back.
//
// writeLine(fd, pieces...) writes the pieces and one newline, and promises:
// - Async-signal-safe: no stdio, no heap, no locks, no static state. The line is
//   put together in a buffer on the caller's stack and handed to write(2) (and
//   to poll(2) on a descriptor someone made non-blocking), so it may be called
//   from a signal handler, from an exit handler, before main and during static
//   destruction, and from a handler that interrupted another line.
// - A line of up to PIPE_BUF bytes, its newline included, goes out in exactly
//   one write(2): on a pipe nobody else's bytes can come into it, and a reader
//   never sees half of it. Every line the test programs print is far shorter.
// - Nothing is ever cut. A longer line goes out in successive writes of
//   PIPE_BUF bytes, in order (a pipe keeps no more than PIPE_BUF together in
//   any case), and the buffer stays small enough for any signal stack.
// - A write interrupted by a signal (EINTR) is made again, and one cut short
//   goes on from where it stopped. If the descriptor takes nothing at all
//   (closed, EPIPE, EBADF), the rest of the line is dropped without a word.
// - errno is left as it was.
//
// Pieces are text (a string literal, const char*, std::string or
// std::string_view; a null pointer writes nothing) or integers of any width,
// written in decimal. A char or bool is refused at compile time: say which
// you mean with a string or an int.
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace easel_test {
namespace output_detail {

// Writes all n bytes unless the descriptor refuses them.
inline void writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, n);
    if (done > 0) {
      data += done;
      n -= static_cast<std::size_t>(done);
    } else if (done < 0 && errno == EINTR) {
      continue;
    } else if (done < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return;
    } else {
      return;
    }
  }
}

template <class T>
constexpr bool isCharacter = std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                             std::is_same_v<T, unsigned char> || std::is_same_v<T, wchar_t> ||
                             std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

template <class T>
constexpr bool isPlainInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !isCharacter<T>;

class LineBuffer {
 public:
  explicit LineBuffer(int fd) : fd(fd) {}
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  template <class T>
  void put(const T& piece) {
    if constexpr (std::is_convertible_v<const T&, const char*>) {
      const char* text = piece;
      if (text != nullptr) put(std::string_view(text));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      putText(piece);
    } else if constexpr (isPlainInteger<T>) {
      putInteger(piece);
    } else {
      static_assert(isPlainInteger<T>, "a line is made of text and integers");
    }
  }

  void end() {
    putText("\n");
    flush();
  }

 private:
  void putText(std::string_view text) {
    while (!text.empty()) {
      if (used == sizeof bytes) flush();
      const std::size_t n = text.size() < sizeof bytes - used ? text.size() : sizeof bytes - used;
      std::memcpy(bytes + used, text.data(), n);
      used += n;
      text.remove_prefix(n);
    }
  }

  template <class T>
  void putInteger(T value) {
    static_assert(sizeof(T) <= sizeof(unsigned long long), "integers up to 64 bits");
    bool negative = false;
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if constexpr (std::is_signed_v<T>) {
      // Negated in unsigned arithmetic, so that the most negative value has a magnitude too.
      negative = value < 0;
      if (negative) magnitude = 0ULL - magnitude;
    }
    char digits[24];  // 20 digits of 2^64 - 1, and a sign
    char* first = digits + sizeof digits;
    do {
      *--first = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--first = '-';
    putText(std::string_view(first, static_cast<std::size_t>(digits + sizeof digits - first)));
  }

  void flush() {
    writeAll(fd, bytes, used);
    used = 0;
  }

  int fd;
  std::size_t used = 0;
  char bytes[PIPE_BUF];
};

}  // namespace output_detail

template <class... Pieces>
void writeLine(int fd, const Pieces&... pieces) {
  const int savedErrno = errno;
  output_detail::LineBuffer buffer(fd);
  (buffer.put(pieces), ...);
  buffer.end();
  errno = savedErrno;
}

// The test programs write their lines to standard error, which carries only
// their lines and the kit's own messages; standard output is the kit's log.
template <class... Pieces>
void line(const Pieces&... pieces) {
  writeLine(STDERR_FILENO, pieces...);
}

}  // namespace easel_test
