// X11: the display check with its answer limit, the window watch, display loss, a forked child's copies, size
// hints, the current window, what the server says of the screen, the window's size and the window manager, the
// window's class, held keys told apart from their repeats.
#include "frame/platform.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xext.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "frame/ending.h"
#include "frame/platform_internal.h"
// Last: the output buffer of a dead connection is emptied by hand, and this
// header's min and max macros must not reach the others.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace easel::platform {
namespace {

struct WindowWatch {
  Display* watcher = nullptr;  // second connection, only for StructureNotify on our window and the root
  unsigned long window = 0;    // X id of the watched window
  bool gone = false;           // destroyed, or an X error named it as missing
  XErrorHandler previous = nullptr;
  bool screenKnown = false;    // the root's size below is the server's, kept by its ConfigureNotify
  int screenWidth = 0;         // pixels
  int screenHeight = 0;
  bool resized = false;        // the server changed the window's size since takeWindowResize last said so
  int windowWidth = 0;         // pixels: the size it changed to
  int windowHeight = 0;
  bool markedHidden = false;   // the window manager marks the window out of sight (see windowMarkedHidden)
  Atom wmState = None;         // WM_STATE, _NET_WM_STATE and _NET_WM_STATE_HIDDEN, interned by watchWindow
  Atom netWmState = None;
  Atom netWmStateHidden = None;
};
WindowWatch watch;

// Set only while forgetStaleManagerCheck asks about a window that may be
// gone: what a BadWindow would otherwise reach, Xlib's default handler,
// ends the process.
XErrorHandler beforeTolerance = nullptr;
int ignoreMissingWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return beforeTolerance ? beforeTolerance(display, error) : 0;
}

// A window manager killed without cleaning up (SIGKILL, a crash) leaves the
// root's _NET_SUPPORTING_WM_CHECK naming its check window, which went with
// it. freeglut's glutInit follows that name and ends the process with an X
// error (or a fatal error of its own), so that no sketch starts on that
// display again until someone removes the property. No manager runs behind
// a name that leads nowhere: the property goes, under a server grab so that
// a manager starting at that moment cannot set it in between.
void forgetStaleManagerCheck(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return;
  const Window root = DefaultRootWindow(display);
  XGrabServer(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    const Window named = *reinterpret_cast<Window*>(data);
    beforeTolerance = XSetErrorHandler(ignoreMissingWindows);
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(display, named, &attributes) != 0;
    XSetErrorHandler(beforeTolerance);
    beforeTolerance = nullptr;
    if (!exists) XDeleteProperty(display, root, check);
  }
  if (data != nullptr) XFree(data);
  XUngrabServer(display);
  XSync(display, False);
}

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

// What requireDisplay's limit replaced, restored by displayAnswered: the
// program's whole real-time interval timer (alarm and setitimer share it),
// its interval included, and the SIGALRM handler.
struct AnswerLimit {
  bool armed = false;
  struct sigaction previous {};
  struct itimerval timer {};  // the program's, as the limit found it
  struct timespec armedAt {};  // CLOCK_MONOTONIC when the limit replaced it
};
AnswerLimit answerLimit;

long long nanosBetween(const struct timespec& from, const struct timespec& to) {
  return (static_cast<long long>(to.tv_sec) - from.tv_sec) * 1000000000LL + (to.tv_nsec - from.tv_nsec);
}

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

// Takes an error reported on a forked child's dead copy (pointAtNothing).
Bool madeUpError(Display*, xReply*, char*, int, XPointer) { return True; }

// A forked child's copy of a connection: the same socket as the parent's.
// Pointed at /dev/null instead, the child's requests go nowhere. It is
// dead from the start, as a connection whose server has gone: every call
// on it returns at once, without waiting for a reply that another thread
// of the parent was waiting for when the child was forked (only the
// parent has that thread, and the child would wait for ever). Its
// extensions are not told when the child's exit closes it: GLX's would
// have Mesa join renderer threads that only the parent has, and the child
// would crash there. An error reported on it can only be one the client
// libraries made up, and `quiet` takes it before any error handler sees
// it: the child's freeglut teardown makes the window's context current,
// which GLX refuses while another thread has it current (the parent's loop
// thread, which the child does not have). Mesa 25 (Debian 13) reports
// BadAccess there, and Xlib's default handler turned every such child's
// exit(0) into 1; Mesa 22.3 (Debian 12) made it current. A child of a
// process with threads may make only async-signal-safe calls: these are,
// but for the Xlib call that keeps its requests from filling the output
// buffer, which takes the display lock, known to be free here
// (holdXForFork).
void pointAtNothing(Display* display, _XAsyncHandler& quiet) {
  if (display == nullptr) return;
  // Linked once: a child's own child finds it there already.
  if (quiet.handler == nullptr) {
    quiet.handler = madeUpError;
    quiet.next = display->async_handlers;
    display->async_handlers = &quiet;
  }
  for (_XExtension* extension = display->ext_procs; extension != nullptr; extension = extension->next) {
    extension->close_display = nullptr;
  }
  display->flags |= XlibDisplayIOError;
  XSetAfterFunction(display, throwAwayRequests);
  throwAwayRequests(display);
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

// Where the kit's wrapper is, as the build knew it: in the prefix it
// installs to, and in the source tree it was built from.
#ifndef EASEL_WRAPPER_INSTALLED
#define EASEL_WRAPPER_INSTALLED ""
#endif
#ifndef EASEL_SOURCE_TREE
#define EASEL_SOURCE_TREE ""
#endif

bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

bool onPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  for (const char* dir = path;; ++dir) {
    const char* end = std::strchr(dir, ':');
    const std::string folder(dir, end != nullptr ? static_cast<std::size_t>(end - dir) : std::strlen(dir));
    if (!folder.empty() && executable(folder + "/" + name)) return true;
    if (end == nullptr) return false;
    dir = end;
  }
}

// easel-with-display as the one who reads the hint can run it from where
// they stand: its name where it is on PATH, else its path where the kit is
// installed or in the source tree the kit was built from.
std::string wrapperToRun() {
  if (onPath("easel-with-display")) return "easel-with-display";
  const std::string source = std::string(EASEL_SOURCE_TREE) + "/scripts/easel-with-display";
  for (const std::string& path : {std::string(EASEL_WRAPPER_INSTALLED), source}) {
    if (executable(path)) return path;
  }
  return "easel-with-display (in the bin/ of an installed kit, in scripts/ of its source tree)";
}

// The second line after a display the kit cannot open: what to do instead
// where there is no X server (a server, CI, a stale DISPLAY over ssh).
void sayWhatToRunInstead(bool displaySet) {
  const std::string wrapper = wrapperToRun();
  std::string hint = displaySet ? "easel: if no X server runs there any more (an ssh session ended, a server "
                                  "stopped), unset DISPLAY, or run the program under " +
                                      wrapper + ", which starts a private Xvfb where no server listens"
                                : "easel: with no X server to draw on, run the program under " + wrapper +
                                      ", which starts a private Xvfb";
  hint += "; a sketch's tests through ctest do that themselves";
  const std::string run = std::string(EASEL_SOURCE_TREE) + "/scripts/run";
  if (!std::string(EASEL_SOURCE_TREE).empty() && executable(run)) {
    hint += ", and " + run + " --headless runs the kit's followers on one";
  }
  std::fprintf(stderr, "%s\n", hint.c_str());
}

}  // namespace

void requireDisplay() {
  if (watch.watcher != nullptr) return;
  keepStandardStreamsOpen();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    std::fputs("easel: cannot open an X display: DISPLAY is not set\n", stderr);
    sayWhatToRunInstead(false);
    easel::ending::endNow(1);
  }
  probedDisplay = name;
  struct sigaction onAlarm{};
  onAlarm.sa_handler = noAnswer;
  sigemptyset(&onAlarm.sa_mask);
  sigaction(SIGALRM, &onAlarm, &answerLimit.previous);
  struct itimerval limit {};
  limit.it_value.tv_sec = kAnswerSeconds;
  clock_gettime(CLOCK_MONOTONIC, &answerLimit.armedAt);
  setitimer(ITIMER_REAL, &limit, &answerLimit.timer);
  answerLimit.armed = true;
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    displayAnswered();
    std::fprintf(stderr, "easel: cannot open the X display \"%s\"\n", name);
    sayWhatToRunInstead(true);
    easel::ending::endNow(1);
  }
  watch.watcher = display;
  forgetStaleManagerCheck(display);
}

void displayAnswered() {
  if (!answerLimit.armed) return;
  const struct itimerval off {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &answerLimit.previous, nullptr);
  struct itimerval timer = answerLimit.timer;
  if (timer.it_value.tv_sec != 0 || timer.it_value.tv_usec != 0) {
    // The program's timer goes on where it was, less the time the limit
    // held it; one that fell due meanwhile fires now, then keeps its
    // interval.
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = (static_cast<long long>(timer.it_value.tv_sec) * 1000000LL + timer.it_value.tv_usec) -
                           nanosBetween(answerLimit.armedAt, now) / 1000;
    const long long micros = left >= 1 ? left : 1;
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000LL);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000LL);
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  answerLimit = AnswerLimit{};
}

namespace {
// The size the server has for a drawable; false when it refuses (a window
// destroyed meanwhile raises BadDrawable, which the watch notes).
bool sizeOf(Display* display, Drawable drawable, int& width, int& height) {
  return internal::serverSize(display, drawable, width, height);
}

// Whether the window manager marks the window out of sight, asked of the
// server: ICCCM's WM_STATE IconicState, or EWMH's _NET_WM_STATE_HIDDEN. Two
// round trips, made when the window is first watched and when either
// property changes, never per frame.
bool readHiddenMarks() {
  bool hidden = false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Window window = static_cast<Window>(watch.window);
  if (XGetWindowProperty(watch.watcher, window, watch.wmState, 0, 2, False, watch.wmState, &type, &format, &count,
                         &after, &data) == Success &&
      type == watch.wmState && format == 32 && count >= 1 && data != nullptr) {
    hidden = reinterpret_cast<const long*>(data)[0] == IconicState;
  }
  if (data != nullptr) XFree(data);
  data = nullptr;
  if (XGetWindowProperty(watch.watcher, window, watch.netWmState, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_ATOM && format == 32 && data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) hidden = hidden || atoms[i] == watch.netWmStateHidden;
  }
  if (data != nullptr) XFree(data);
  return hidden;
}

// Reads what the watch connection has queued: our window destroyed, its
// size, the window manager's marks on it, and the root's new size after a
// RandR change. An event another client sent (send_event) claims a size;
// only the server's own is believed.
void readWatchEvents() {
  const Window root = DefaultRootWindow(watch.watcher);
  bool marksChanged = false;
  while (XPending(watch.watcher) > 0) {
    XEvent event;
    XNextEvent(watch.watcher, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == watch.window) watch.gone = true;
    if (event.type == PropertyNotify && event.xproperty.window == watch.window &&
        (event.xproperty.atom == watch.wmState || event.xproperty.atom == watch.netWmState)) {
      marksChanged = true;
    }
    if (event.type == ConfigureNotify && event.xconfigure.window == watch.window && !event.xconfigure.send_event) {
      watch.resized = true;
      watch.windowWidth = event.xconfigure.width;
      watch.windowHeight = event.xconfigure.height;
    }
    if (event.type == ConfigureNotify && event.xconfigure.window == root && !event.xconfigure.send_event) {
      watch.screenWidth = event.xconfigure.width;
      watch.screenHeight = event.xconfigure.height;
    }
  }
  // Once for any number of changes; a window already gone has no marks.
  if (marksChanged && !watch.gone) watch.markedHidden = readHiddenMarks();
}
}  // namespace

void watchWindow(unsigned long xWindow) {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr || xWindow == 0) return;
  watch.window = xWindow;
  watch.gone = false;
  internal::guardGeometryOf(display, xWindow);
  XErrorHandler old = XSetErrorHandler(noteWindowErrors);
  if (old != noteWindowErrors) watch.previous = old;
  if (watch.watcher == nullptr) watch.watcher = XOpenDisplay(DisplayString(display));
  if (watch.watcher != nullptr) {
    // Property changes for the window manager's marks (readHiddenMarks).
    XSelectInput(watch.watcher, static_cast<Window>(xWindow), StructureNotifyMask | PropertyChangeMask);
    char wmState[] = "WM_STATE", netWmState[] = "_NET_WM_STATE", netWmStateHidden[] = "_NET_WM_STATE_HIDDEN";
    char* names[] = {wmState, netWmState, netWmStateHidden};
    Atom atoms[3] = {None, None, None};
    XInternAtoms(watch.watcher, names, 3, False, atoms);
    watch.wmState = atoms[0];
    watch.netWmState = atoms[1];
    watch.netWmStateHidden = atoms[2];
    watch.markedHidden = readHiddenMarks();
    // The screen's size is asked once; from then on the root's
    // ConfigureNotify keeps it, so that asking for it costs no round trip.
    const Window root = DefaultRootWindow(watch.watcher);
    XSelectInput(watch.watcher, root, StructureNotifyMask);
    watch.screenKnown = sizeOf(watch.watcher, root, watch.screenWidth, watch.screenHeight);
    XFlush(watch.watcher);
  }
}

bool windowGone() {
  if (watch.gone) return true;
  if (watch.watcher == nullptr) return false;
  readWatchEvents();
  return watch.gone;
}

bool windowMarkedHidden() { return watch.markedHidden && !watch.gone; }

unsigned long watchedWindow() { return watch.window; }

bool takeWindowResize(int& width, int& height) {
  if (watch.watcher == nullptr) return false;
  readWatchEvents();
  if (!watch.resized) return false;
  watch.resized = false;
  width = watch.windowWidth;
  height = watch.windowHeight;
  return true;
}

void watchConnections() {
  const XIOErrorHandler previous = XSetIOErrorHandler(noteLostConnection);
  if (previous != noteLostConnection) loss.previous = previous;
  loss.glut = glXGetCurrentDisplay();
  if (loss.glut != nullptr) XSetIOErrorExitHandler(loss.glut, connectionLost, nullptr);
  if (watch.watcher != nullptr) XSetIOErrorExitHandler(watch.watcher, connectionLost, nullptr);
}

bool displayLost() { return loss.lost; }

int internal::inputDescriptor() {
  if (loss.lost || loss.inChild) return -1;
  Display* display = glXGetCurrentDisplay();
  return display != nullptr ? ConnectionNumber(display) : -1;
}

bool internal::inputQueued() {
  if (loss.lost || loss.inChild) return false;
  Display* display = glXGetCurrentDisplay();
  return display != nullptr && XPending(display) > 0;
}

bool internal::inputWaitingNow() {
  if (loss.lost || loss.inChild) return false;
  // GLUT's connection as watchConnections found it: asking libGL for the
  // current display costs three times what the rest does.
  Display* display = loss.glut != nullptr ? loss.glut : glXGetCurrentDisplay();
  if (display == nullptr) return false;
  // What Xlib read while the frame waited for a reply (the swap's) is in its
  // queue; the rest is still on the connection. A field and one poll: a
  // tenth of an XPending's instructions, which flushes and reads.
  if (XQLength(display) > 0) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  return poll(&connection, 1, 0) > 0;
}

namespace {
// The kit's connections, locked across a fork: no thread of the parent is
// then inside Xlib on them with its lock held, so that the child's copies
// are not locked for ever by a thread it does not have.
Display* heldForFork[2] = {};
}  // namespace

void holdXForFork() {
  Display* const displays[2] = {loss.glut, watch.watcher};
  for (int i = 0; i < 2; ++i) {
    heldForFork[i] = displays[i];
    if (displays[i] != nullptr) LockDisplay(displays[i]);
  }
}

void releaseXInParent() {
  for (Display*& display : heldForFork) {
    if (display != nullptr) UnlockDisplay(display);
    display = nullptr;
  }
}

void releaseXInChild() {
  loss.inChild = true;
  // The lock is a plain mutex, taken by the thread that forked: the child's one thread.
  releaseXInParent();
  static _XAsyncHandler quiet[2];
  pointAtNothing(loss.glut, quiet[0]);
  pointAtNothing(watch.watcher, quiet[1]);
}

void advertiseLargestSize(unsigned long xWindow, int width, int height) {
  internal::limitDrawableSize(width, height);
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

namespace {
// The kit's own connection where it is open, else GLUT's: what the server
// says, not what GLUT noted at its start or an event claimed.
Display* askingConnection() { return watch.watcher != nullptr ? watch.watcher : glXGetCurrentDisplay(); }
}  // namespace

bool windowManagerRuns() {
  Display* display = askingConnection();
  if (display == nullptr) return false;
  // Interned once per connection: the name is fixed for the process's screen.
  static Display* internedOn = nullptr;
  static Atom selection = None;
  if (internedOn != display) {
    char name[32];
    std::snprintf(name, sizeof name, "WM_S%d", DefaultScreen(display));
    selection = XInternAtom(display, name, False);
    internedOn = display;
  }
  return XGetSelectionOwner(display, selection) != None;
}


bool screenSize(int& width, int& height) {
  if (watch.screenKnown && !watch.gone) {
    readWatchEvents();
    width = watch.screenWidth;
    height = watch.screenHeight;
    return true;
  }
  Display* display = askingConnection();
  return display != nullptr && sizeOf(display, DefaultRootWindow(display), width, height);
}

bool windowHasSize(unsigned long xWindow, int width, int height) {
  Display* display = askingConnection();
  int shownWidth = 0;
  int shownHeight = 0;
  if (display == nullptr || xWindow == 0 || !sizeOf(display, static_cast<Drawable>(xWindow), shownWidth, shownHeight)) {
    return true;
  }
  return shownWidth == width && shownHeight == height;
}

void nameWindowClass(unsigned long xWindow) {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr || xWindow == 0) return;
  // The instance is how the program was started, as ICCCM asks (the last
  // part of argv[0]); the class is the same for every sketch, so that one
  // rule can match them all.
  char instance[256];
  std::snprintf(instance, sizeof instance, "%s", program_invocation_short_name);
  char className[] = "Easel";
  XClassHint hint;
  hint.res_name = instance;
  hint.res_class = className;
  XSetClassHint(display, static_cast<Window>(xWindow), &hint);
  XFlush(display);
}

namespace {
// What GLUT's connection has read of the keyboard, kept as each event comes
// off the wire, in the server's order: however late the sketch handles its
// queue, this is the state the event was sent in.
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
struct KeyStream {
  Display* display = nullptr;           // GLUT's connection, once its reading is hooked
  WireToEvent convert[LASTEvent] = {};  // libX11's own conversion, per event type
  bool dropRepeats = false;             // ofSetKeyRepeat(false), and the server sends no fake releases
  unsigned char down[32] = {};          // one bit per key code: pressed and not yet released, as read
};
KeyStream keyStream;

bool keyDown(unsigned code) { return code < 256 && (keyStream.down[code >> 3] & (1u << (code & 7))) != 0; }
void setKeyDown(unsigned code, bool down) {
  if (code >= 256) return;
  const auto bit = static_cast<unsigned char>(1u << (code & 7));
  keyStream.down[code >> 3] = static_cast<unsigned char>(down ? keyStream.down[code >> 3] | bit
                                                              : keyStream.down[code >> 3] & ~bit);
}

// Runs inside libX11's reading, with the display locked: no requests here.
// False keeps the event out of the queue, so neither GLUT nor the sketch sees it.
Bool readKeyboardEvent(Display* display, XEvent* event, xEvent* wire) {
  const int type = wire->u.u.type & 0x7f;
  const Bool queued = keyStream.convert[type](display, event, wire);
  // An event another client sent claims a key; only the server's own count.
  if (!queued || event->xany.send_event) return queued;
  switch (type) {
    case KeyPress: {
      const bool held = keyDown(event->xkey.keycode);
      setKeyDown(event->xkey.keycode, true);
      // Without fake releases, a press of a key still down is its repeat.
      if (held && keyStream.dropRepeats) return False;
      break;
    }
    case KeyRelease:
      setKeyDown(event->xkey.keycode, false);
      break;
    case KeymapNotify:
      // Sent right after the pointer enters or the focus arrives: keys let go
      // while the window did not have the keyboard are up again here.
      std::memcpy(keyStream.down + 1, event->xkeymap.key_vector + 1, sizeof keyStream.down - 1);
      break;
    default:
      break;
  }
  return queued;
}

void hookKeyboardEvents(Display* display, unsigned long xWindow) {
  if (keyStream.display == display) return;
  keyStream.display = display;
  for (const int type : {KeyPress, KeyRelease, KeymapNotify}) {
    keyStream.convert[type] = XESetWireToEvent(display, type, readKeyboardEvent);
  }
  XWindowAttributes attributes;
  if (xWindow != 0 && XGetWindowAttributes(display, static_cast<Window>(xWindow), &attributes) != 0) {
    XSelectInput(display, static_cast<Window>(xWindow), attributes.your_event_mask | KeymapStateMask);
  }
}
}  // namespace

bool filterKeyRepeats(bool repeats) {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr) return false;
  hookKeyboardEvents(display, currentWindow());
  Bool detectable = False;
  // Detectable auto-repeat: the server sends a held key's repeats as presses
  // alone, its release only when the key is let go. With repeats wanted,
  // the server's usual release-and-press pairs are what a sketch receives.
  XkbSetDetectableAutoRepeat(display, repeats ? False : True, &detectable);
  keyStream.dropRepeats = !repeats && detectable == True;
  XFlush(display);
  return repeats || keyStream.dropRepeats;
}

}  // namespace easel::platform
