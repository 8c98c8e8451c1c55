// X11: the display check with its answer limit, the window watch, display loss, a forked child's copies, size
// hints, the current window.
#include "frame/platform.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xext.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/ending.h"
// Last: the output buffer of a dead connection is emptied by hand, and this
// header's min and max macros must not reach the others.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace easel::platform {
namespace {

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
  bool lost = false;        // an X connection of ours has broken
  bool told = false;        // the line naming it has been written
  bool inChild = false;     // a forked child's copies: a loss is only noted
  Display* glut = nullptr;  // GLUT's connection, as watchConnections found it
  XIOErrorHandler previous = nullptr;  // for the program's own connections
};
DisplayLoss loss;

// Runs where Xlib found a connection broken, the display unlocked. Xlib's own
// writes its line and then calls exit from wherever the loss was found; this
// one writes the kit's line once and returns, so that Xlib goes on to
// connectionLost below.
int noteLostConnection(Display* display) {
  if (display != loss.glut && display != watch.watcher) return loss.previous ? loss.previous(display) : 0;
  loss.lost = true;
  if (!loss.told && !loss.inChild) {
    loss.told = true;
    std::fprintf(stderr, "easel: the connection to the X display \"%s\" broke (the server shut down or the "
                 "connection was killed)\n", DisplayString(display));
  }
  return 0;
}

// What a dead connection's last request looks like: nothing a later one could extend.
xReq nothingToExtend{};

// After every request on a dead connection. libX11 sends nothing there, so
// its output buffer only fills, and once it is full every request returns
// null to a caller that writes into it (freeglut, GLX, Xlib itself).
int throwAwayRequests(Display* display) {
  display->bufptr = display->buffer;
  display->last_req = reinterpret_cast<char*>(&nothingToExtend);
  return 0;
}

// Over a dead connection every extension looks missing; saying so would
// only mislead after the line that names the cause.
int quietAboutExtensions(Display*, _Xconst char*, _Xconst char*) { return 0; }

// Where Xlib would call exit itself. Returning marks the connection dead:
// every later call on it returns at once, and the loop ends the sketch.
void connectionLost(Display* display, void*) {
  loss.lost = true;
  XSetAfterFunction(display, throwAwayRequests);
  throwAwayRequests(display);
  XSetExtensionErrorHandler(quietAboutExtensions);
}

// A forked child's copy of a connection: the same socket as the parent's.
// Pointed at /dev/null instead, the child's requests go nowhere and its
// first read finds the connection ended. Its extensions are not told when
// the child's exit closes it: GLX's would have Mesa join renderer threads
// that only the parent has, and the child would crash there. Only
// async-signal-safe calls: a child of a process with threads may make no
// others.
void pointAtNothing(Display* display) {
  if (display == nullptr) return;
  for (_XExtension* extension = display->ext_procs; extension != nullptr; extension = extension->next) {
    extension->close_display = nullptr;
  }
  const int fd = ConnectionNumber(display);
  close(fd);  // so that /dev/null can be opened even at the descriptor limit
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0 && null != fd) {
    dup3(null, fd, O_CLOEXEC);
    close(null);
  }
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

void requireDisplay() {
  if (watch.watcher != nullptr) return;
  keepStandardStreamsOpen();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    std::fputs("easel: cannot open an X display: DISPLAY is not set\n", stderr);
    easel::ending::endNow(1);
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
    easel::ending::endNow(1);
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

void watchConnections() {
  const XIOErrorHandler previous = XSetIOErrorHandler(noteLostConnection);
  if (previous != noteLostConnection) loss.previous = previous;
  loss.glut = glXGetCurrentDisplay();
  if (loss.glut != nullptr) XSetIOErrorExitHandler(loss.glut, connectionLost, nullptr);
  if (watch.watcher != nullptr) XSetIOErrorExitHandler(watch.watcher, connectionLost, nullptr);
}

bool displayLost() { return loss.lost; }

void releaseXInChild() {
  loss.inChild = true;
  pointAtNothing(loss.glut);
  pointAtNothing(watch.watcher);
}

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

// GLUT names its windows by numbers of its own; the X id comes from GLX.
unsigned long currentWindow() { return static_cast<unsigned long>(glXGetCurrentDrawable()); }

}  // namespace easel::platform
