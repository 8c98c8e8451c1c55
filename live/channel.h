#pragma once
// The live runner's line channel to easel-live: a stream socket it inherits,
// one command or report per line. Not installed.

#include <string>

namespace easel::live {

class Channel {
 public:
  // No channel: nothing is read, and sends go nowhere.
  Channel() = default;
  // Takes over the descriptor `fd`, which is set non-blocking for reading.
  explicit Channel(int fd);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  Channel(Channel&& other) noexcept;
  Channel& operator=(Channel&& other) noexcept;

  // The next whole line, without its newline, if one has come; never blocks.
  bool readLine(std::string& line);
  // Waits up to `milliseconds` for something to read (a line or the end).
  void wait(int milliseconds) const;
  // Writes one line; a channel whose other end is gone takes nothing.
  void send(const std::string& line);
  // The other end has closed the channel (easel-live is gone).
  bool closed() const { return closed_; }
  bool open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool closed_ = false;
  std::string pending_;  // bytes read after the last whole line
};

}  // namespace easel::live
