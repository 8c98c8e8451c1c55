#include "frame/platform.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace easel::platform {
namespace {

constexpr std::uint64_t kNanosPerMilli = 1000000u;

struct ClockSeam {
  bool fake = false;            // tests drive the clock
  std::uint64_t fakeNanos = 0;  // ns, the fake clock's reading
  int lastSleep = -1;           // ms, last sleep requested under the fake clock
  int sleeps = 0;               // sleeps requested under the fake clock
};
ClockSeam clockSeam;

int terminalOverride = -1;  // -1 real isatty test, 0 or 1 forced (tests)

// Read by the signal handler, so of a type it may read.
volatile std::sig_atomic_t exitFlag = 0;  // an exit is under way; the close notification must not exit again

// ---- Ending signals: the handler notes and wakes, the loop ends the sketch --

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t arrivedSignal = 0;  // the ending signal that arrived, or 0
int wakeRead = -1;   // self-pipe: the handler writes a byte so that a pacing sleep ends at once
int wakeWrite = -1;

// Async-signal-safe: the handler uses it too.
void restoreDefaultAction(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
}

void onEndingSignal(int signal) {
  if (arrivedSignal != 0 || exitFlag != 0) {
    // Already ending (a second Ctrl-C, or one during a slow exit): go now.
    restoreDefaultAction(signal);
    raise(signal);  // delivered as the handler returns, since it is blocked in here
    return;
  }
  arrivedSignal = signal;
  const int savedErrno = errno;
  if (wakeWrite >= 0) {
    const char byte = 1;
    ssize_t ignored = write(wakeWrite, &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

struct WindowWatch {
  Display* watcher = nullptr;  // second connection, only for StructureNotify on our window
  unsigned long window = 0;    // X id of the watched window
  bool gone = false;           // destroyed, or an X error named it as missing
  XErrorHandler previous = nullptr;
};
WindowWatch watch;

// Runs inside Xlib with its display lock held: it may only note the loss.
// Calling exit here deadlocks in libX11.
int noteWindowErrors(Display* display, XErrorEvent* error) {
  if (watch.window != 0 && error->resourceid == watch.window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    watch.gone = true;
    return 0;
  }
  // A GLX drawable error on our window also arrives with the window id, but
  // under an extension error code; anything else keeps Xlib's usual handling.
  if (watch.window != 0 && error->resourceid == watch.window && error->error_code >= 128) {
    watch.gone = true;
    return 0;
  }
  return watch.previous ? watch.previous(display, error) : 0;
}

constexpr unsigned kAnswerSeconds = 5;  // a live server opens a window in well under a second
const char* probedDisplay = "";         // DISPLAY as requireDisplay found it

// What requireDisplay's limit replaced, restored by displayAnswered.
struct AnswerLimit {
  bool armed = false;
  struct sigaction previous {};
  unsigned pending = 0;  // s, an alarm the program had set
};
AnswerLimit answerLimit;

struct DisplayLoss {
  bool lost = false;               // an X connection of ours has broken
  bool (*lastWords)() = nullptr;   // runs before the process ends
};
DisplayLoss loss;

// Xlib's own I/O error handler writes its line and calls exit itself, whose
// handlers then tear the dead connection down (freeglut's adds a misleading
// "extension missing" line): this one writes the line and returns, so that
// Xlib goes on to the exit handler below. The display is unlocked here.
int noteLostConnection(Display* display) {
  loss.lost = true;
  std::fprintf(stderr, "easel: the connection to the X display \"%s\" broke (the server shut down or the connection "
               "was killed)\n", DisplayString(display));
  return 0;
}

// What Xlib calls once the I/O error handler has returned; it must not return.
void connectionLost(Display*, void*) {
  loss.lost = true;
  markExitUnderWay();
  if (loss.lastWords != nullptr) loss.lastWords();
  std::fflush(nullptr);
  _exit(1);
}

// A descriptor among 0-2 that is closed would be the next one a socket gets.
void keepStandardStreamsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened < 0) return;
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// SIGALRM while XOpenDisplay waits for the server: only async-signal-safe calls.
void noAnswer(int) {
  const char* parts[] = {"easel: the X display \"", probedDisplay, "\" does not answer\n"};
  for (const char* part : parts) {
    ssize_t ignored = write(STDERR_FILENO, part, std::strlen(part));
    (void)ignored;
  }
  _exit(1);
}

}  // namespace

std::uint64_t nowNanos() {
  if (clockSeam.fake) return clockSeam.fakeNanos;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint32_t nowMillis() { return static_cast<std::uint32_t>(nowNanos() / kNanosPerMilli); }

std::uint32_t tickCount() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Mixing in the process id keeps two sketches started in the same
  // millisecond from drawing the same colours.
  return static_cast<std::uint32_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint32_t>(ts.tv_nsec / 1000000) +
         static_cast<std::uint32_t>(getpid()) * 2654435761u;
}

void sleepMillis(int milliseconds) {
  if (clockSeam.fake) {
    clockSeam.lastSleep = milliseconds;
    ++clockSeam.sleeps;
    if (milliseconds > 0) clockSeam.fakeNanos += static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli;
    return;
  }
  if (milliseconds <= 0 || arrivedSignal != 0) return;
  if (wakeRead < 0) {
    timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return;
  }
  // Waiting on the self-pipe instead of nanosleep closes the gap between
  // testing for a signal and starting to sleep: a byte written in between
  // ends the wait at once.
  const std::uint64_t deadline = nowNanos() + static_cast<std::uint64_t>(milliseconds) * kNanosPerMilli;
  for (;;) {
    const std::uint64_t now = nowNanos();
    if (now >= deadline || arrivedSignal != 0) return;
    const std::uint64_t leftMillis = (deadline - now + kNanosPerMilli - 1) / kNanosPerMilli;
    pollfd wake{wakeRead, POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(leftMillis)) > 0) return;
  }
}

void catchEndingSignals() {
  if (wakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = fds[0];
      wakeWrite = fds[1];
    }
  }
  for (int signal : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) continue;
    // Anything but the default (the program's own handler, SIG_IGN as nohup
    // leaves it, or ours from an earlier call) stays as it is.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    sigemptyset(&ending.sa_mask);
    for (int other : kEndingSignals) sigaddset(&ending.sa_mask, other);
    // Restarting keeps X and Mesa's blocking calls from seeing EINTR; the
    // pacing sleep is woken through the pipe instead.
    ending.sa_flags = SA_RESTART;
    sigaction(signal, &ending, nullptr);
  }
}

int endingSignal() { return static_cast<int>(arrivedSignal); }

void dieBySignal(int signal) {
  restoreDefaultAction(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Unreachable for the ending signals, whose default action ends the process.
  _exit(128 + signal);
}

bool hasExtensionToken(const char* list, const char* name) {
  if (list == nullptr || name == nullptr || *name == '\0') return false;
  const std::size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool startsToken = p == list || p[-1] == ' ';
    const bool endsToken = p[length] == ' ' || p[length] == '\0';
    if (startsToken && endsToken) return true;
  }
  return false;
}

SwapControl setSwapInterval(int interval) {
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (display == nullptr || drawable == 0) return SwapControl::Missing;
  // Only what the server-side string lists may be called: the client string
  // and a non-null glXGetProcAddressARB promise nothing here.
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  auto lookUp = [](const char* name) {
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
  };
  if (hasExtensionToken(extensions, "GLX_EXT_swap_control")) {
    using Fn = void (*)(Display*, GLXDrawable, int);
    if (auto fn = reinterpret_cast<Fn>(lookUp("glXSwapIntervalEXT"))) {
      fn(display, drawable, interval);
      return SwapControl::Ext;
    }
  }
  if (hasExtensionToken(extensions, "GLX_MESA_swap_control")) {
    using Fn = int (*)(unsigned int);
    if (auto fn = reinterpret_cast<Fn>(lookUp("glXSwapIntervalMESA"))) {
      fn(static_cast<unsigned int>(interval < 0 ? 0 : interval));
      return SwapControl::Mesa;
    }
  }
  if (hasExtensionToken(extensions, "GLX_SGI_swap_control") && interval > 0) {
    using Fn = int (*)(int);
    if (auto fn = reinterpret_cast<Fn>(lookUp("glXSwapIntervalSGI"))) {
      fn(interval);
      return SwapControl::Sgi;
    }
  }
  return SwapControl::Missing;
}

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

bool exitUnderWay() { return exitFlag != 0; }
void markExitUnderWay() { exitFlag = 1; }

void requireDisplay() {
  if (watch.watcher != nullptr) return;
  keepStandardStreamsOpen();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    std::fputs("easel: cannot open an X display: DISPLAY is not set\n", stderr);
    markExitUnderWay();
    std::exit(1);
  }
  probedDisplay = name;
  struct sigaction onAlarm{};
  onAlarm.sa_handler = noAnswer;
  sigemptyset(&onAlarm.sa_mask);
  sigaction(SIGALRM, &onAlarm, &answerLimit.previous);
  answerLimit.pending = alarm(kAnswerSeconds);
  answerLimit.armed = true;
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    displayAnswered();
    std::fprintf(stderr, "easel: cannot open the X display \"%s\"\n", name);
    markExitUnderWay();
    std::exit(1);
  }
  watch.watcher = display;
}

void displayAnswered() {
  if (!answerLimit.armed) return;
  alarm(0);
  sigaction(SIGALRM, &answerLimit.previous, nullptr);
  if (answerLimit.pending != 0) alarm(answerLimit.pending);  // an alarm the program had set stays set
  answerLimit = AnswerLimit{};
}

void watchWindow(unsigned long xWindow) {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr || xWindow == 0) return;
  watch.window = xWindow;
  watch.gone = false;
  XErrorHandler old = XSetErrorHandler(noteWindowErrors);
  if (old != noteWindowErrors) watch.previous = old;
  if (watch.watcher == nullptr) watch.watcher = XOpenDisplay(DisplayString(display));
  if (watch.watcher != nullptr) {
    XSelectInput(watch.watcher, static_cast<Window>(xWindow), StructureNotifyMask);
    XFlush(watch.watcher);
  }
}

bool windowGone() {
  if (watch.gone) return true;
  if (watch.watcher == nullptr) return false;
  while (XPending(watch.watcher) > 0) {
    XEvent event;
    XNextEvent(watch.watcher, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == watch.window) watch.gone = true;
  }
  return watch.gone;
}

unsigned long watchedWindow() { return watch.window; }

void endOnDisplayLoss(bool (*lastWords)()) {
  loss.lastWords = lastWords;
  XSetIOErrorHandler(noteLostConnection);
  if (Display* glut = glXGetCurrentDisplay()) XSetIOErrorExitHandler(glut, connectionLost, nullptr);
  if (watch.watcher != nullptr) XSetIOErrorExitHandler(watch.watcher, connectionLost, nullptr);
}

bool displayLost() { return loss.lost; }

void advertiseLargestSize(unsigned long xWindow, int width, int height) {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr || xWindow == 0) return;
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display, static_cast<Window>(xWindow), &hints, &supplied) == 0) hints = XSizeHints{};
  hints.flags |= PMaxSize;
  hints.max_width = width;
  hints.max_height = height;
  XSetWMNormalHints(display, static_cast<Window>(xWindow), &hints);
}

unsigned long largestPropertyBytes() {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr) return 0;
  long units = XExtendedMaxRequestSize(display);  // 0 without BIG-REQUESTS
  if (units <= 0) units = XMaxRequestSize(display);
  // A ChangeProperty request spends 24 bytes on its header, and 4 more on
  // the length when it is a big request.
  constexpr long kHeaderBytes = 28;
  return units * 4 > kHeaderBytes ? static_cast<unsigned long>(units * 4 - kHeaderBytes) : 0;
}

namespace testing {
void useFakeClock(std::uint64_t startMillis) {
  clockSeam = ClockSeam{};
  clockSeam.fake = true;
  clockSeam.fakeNanos = startMillis * kNanosPerMilli;
}
void useRealClock() { clockSeam = ClockSeam{}; }
void setFakeMillis(std::uint64_t millis) { clockSeam.fakeNanos = millis * kNanosPerMilli; }
void advanceFakeMillis(std::uint64_t millis) { clockSeam.fakeNanos += millis * kNanosPerMilli; }
int lastSleepMillis() { return clockSeam.lastSleep; }
int sleepCount() { return clockSeam.sleeps; }
void forceTerminal(int isTerminal) { terminalOverride = isTerminal; }
}  // namespace testing

}  // namespace easel::platform

namespace easel::platform {
unsigned long currentWindow() { return static_cast<unsigned long>(glXGetCurrentDrawable()); }
}  // namespace easel::platform
