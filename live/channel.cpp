/*
 * Carries newline-ended text over one non-blocking descriptor that the object owns. Reading
 * gathers bytes in pending_ and hands out whole lines from there, so a line split over several
 * reads comes out in one piece. Only reading notices the end of the stream, which then stops waits
 * and sends too.
 */
#include "live/channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace easel::live {

Channel::Channel(int fd) : fd_(fd) {
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
    fd_ = -1;
    return;
  }
  // A program the sketch starts does not inherit the channel.
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

Channel::~Channel() {
  if (fd_ >= 0) ::close(fd_);
}

// The members' default values apply first, so the assignment finds fd_ at -1 and closes nothing.
Channel::Channel(Channel&& other) noexcept { *this = std::move(other); }

Channel& Channel::operator=(Channel&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  fd_ = std::exchange(other.fd_, -1);
  closed_ = other.closed_;
  pending_ = std::move(other.pending_);
  return *this;
}

bool Channel::readLine(std::string& line) {
  for (;;) {
    // With "load a\ntit" pending, line becomes "load a" and "tit" stays for the next read to
    // complete.
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    // Tested after the search, so that lines received before the end are still handed out.
    if (fd_ < 0 || closed_) return false;
    char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) closed_ = true;
    else if (errno == EINTR) continue;
    else if (errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
    return false;
  }
}

void Channel::wait(int milliseconds) const {
  // A line already in pending_ is invisible to poll, which could sleep although there is work.
  if (fd_ < 0 || closed_ || pending_.find('\n') != std::string::npos) return;
  pollfd watch{fd_, POLLIN, 0};
  ::poll(&watch, 1, milliseconds);
}

void Channel::send(const std::string& line) {
  if (fd_ < 0 || closed_) return;
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL: a reader that is gone must not end the sketch by SIGPIPE.
    const ssize_t put = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The socket's buffer is full: wait at most a second for room, then give up.
      pollfd watch{fd_, POLLOUT, 0};
      if (::poll(&watch, 1, 1000) > 0) continue;
    }
    return;
  }
}

}  // namespace easel::live
