#pragma once
// The one seam between the kit and the operating system, grouped by the
// outside world each part talks to: time, signals, X11, GLX and the terminal
// (one source file each, frame/platform_*.cpp). Nothing here includes X11 or
// GLX headers, so any translation unit (GoogleTest included) may include it.
// Not installed.

#include <cstddef>
#include <cstdint>

namespace easel::platform {

// ---- Time -------------------------------------------------------------------

// Monotonic nanoseconds (CLOCK_MONOTONIC): 64 bits last for centuries, so
// differences of two readings stay exact at any age of the process. The
// frame-rate estimate times its display passes with it.
std::uint64_t nowNanos();
// The same clock in milliseconds, wrapped to unsigned 32 bits: the kit's
// millisecond clock (ofMillisSinceStart, frame pacing), whose differences are
// taken modulo 2^32 and so stay right across the wrap every 49.7 days.
std::uint32_t nowMillis();

// A value that changes from run to run; seeds the random generator.
std::uint32_t tickCount();

// Suspends the calling thread for whole milliseconds (ofPauseMillis); 0 or
// less returns at once. It lasts what it asks, whatever signal arrives
// meanwhile: a pause inside an ending is a pause too.
void sleepMillis(int milliseconds);
// How a pacing wait ended.
enum class WaitEnd {
  Elapsed,  // the time asked has passed (or an ending signal arrived)
  Input,    // the X server sent GLUT's connection something first
};
// The idle tick's pacing wait, whole milliseconds, the unit pacing works in
// against the millisecond clock. It ends early when an ending signal arrives
// (see catchEndingSignals), so that Ctrl-C is never held up by a long
// period, and when GLUT's X connection has events to read (input, an
// Expose, a close request), so that GLUT can dispatch them before the
// update they belong to; events Xlib has already queued end it before it
// starts. It needs no descriptor of its own.
// Both waits count what is left on the kernel's timer, not by clock
// readings: a clock that moves back (as libfaketime can make even
// CLOCK_MONOTONIC do) never makes either last longer than asked.
WaitEnd waitForNextTick(int milliseconds);
// GLUT's X connection has events GLUT has not dispatched yet, queued by Xlib
// or waiting to be read: what a tick that does not wait asks before its
// update, so that input that came while the last frame was drawn reaches
// it. It neither flushes nor reads (GLUT's loop does both next). False
// without a current context or once the connection is lost, and under the
// fake clock, whose waits do not look at X either.
bool inputWaiting();

// A time limit for waiting on something outside (the X server) that counts
// the real pauses it has made, not clock readings: a clock that jumps can
// neither end it at once nor stretch it. The waiter checks, and pauses only
// while the limit is not spent, so that its last act before giving up is
// one more look. The pauses are real even under the fake clock, which
// only the kit's own waits advance.
class PauseLimit {
 public:
  explicit PauseLimit(double seconds);
  bool spent() const { return pausedMicros_ >= limitMicros_; }
  // Pauses about one millisecond, counted as the time the kernel slept.
  void pause();

 private:
  long long limitMicros_;
  long long pausedMicros_ = 0;
};

namespace testing {
// Replaces the clock with a settable value; sleeps and pacing waits then
// advance it instead of blocking, and the requested amount is remembered.
// Tests only: long runs and pacing are stepped, never waited for.
// The fake clock counts 64-bit nanoseconds, as the real one does; the
// millisecond forms take 64-bit values so that a test can step past 2^32 ms.
void useFakeClock(std::uint64_t startMillis);
void useRealClock();
void setFakeMillis(std::uint64_t millis);
void advanceFakeMillis(std::uint64_t millis);

// The argument of the last sleepMillis or waitForNextTick call, or -1 when
// none since useFakeClock.
int lastSleepMillis();
int sleepCount();
// From now on, until called with 0, every waitForNextTick under the fake
// clock that asks for more than `afterMillis` ends after `afterMillis` as
// if input had arrived then: the clock advances that far and the wait
// returns WaitEnd::Input.
void inputArrivesDuringWaits(int afterMillis);
}  // namespace testing

// ---- Signals ----------------------------------------------------------------

// SIGINT, SIGTERM and SIGHUP end a sketch through its normal exit path. The
// handler only notes the first one and ends the loop's wait; the loop ends
// the sketch (frame/ending.h). A signal whose disposition is not the default
// when this runs (a handler of the application's own, or SIG_IGN as nohup
// leaves SIGHUP) is left as it is. A second ending signal ends the process at
// once, by its default action: Ctrl-C twice always works. The calling thread
// is the loop's: a signal the kernel gives to another thread (Mesa starts
// its own) is passed on to it.
void catchEndingSignals();
// The first ending signal that has arrived, or 0.
int endingSignal();
// Ends the process by `signal`'s default action, as a shell expects of a
// program it interrupted: status 128 + the signal number there.
[[noreturn]] void dieBySignal(int signal);
// In a forked child, right after fork: the signals catchEndingSignals caught
// have their default actions again, and none is noted.
void releaseSignalsInChild();
// From any thread: the loop's thread (the one that called
// catchEndingSignals) is to stop where it next can. Its pacing wait ends at
// once, woken by one of the ending signals the kit catches, sent to that
// thread alone and taken as a wake, not as an arrival; where the program
// handles or ignores all three itself, the wait ends when its period does.
void wakeLoop();

// ---- X11 --------------------------------------------------------------------

// Opens the kit's own X connection before GLUT opens its one. Without a
// display, or when the server does not answer within a few seconds, it writes
// one line on standard error naming the display and ends the process with
// status 1: freeglut would name its own program instead of the display, and
// would wait forever for a server that accepts connections but never answers.
// The limit stays armed after it returns, over GLUT's own connection, until
// displayAnswered: the server has then answered both connections. The
// window's creation is left unlimited, since on a slow CPU (a program run
// under valgrind, a loaded machine) making the GL context may take longer
// than the limit while the server answers all along. Standard input, output and error
// are opened on /dev/null first where they are closed: the connection would
// otherwise take one of their numbers and the log would write into it. A
// _NET_SUPPORTING_WM_CHECK on the root that names a window which no longer
// exists (left by a window manager that was killed) is removed, since
// glutInit would end the process on it.
// The connection stays open and serves watchWindow.
void requireDisplay();
// GLUT's connection is open: disarms requireDisplay's limit, restoring the
// program's real-time interval timer (set by alarm or setitimer) with its
// interval, less the time the limit held it, and its SIGALRM handler.
void displayAnswered();

// Starts watching an X window for destruction by another client: a second
// connection with StructureNotify, and an error handler that only notes
// BadWindow/BadDrawable on that window. Both are read by windowGone().
// freeglut ignores DestroyNotify, so without this a destroyed window would
// end the process with an X error (status 1) or leave it spinning. From
// then on the geometry query Mesa makes of that window, on the current
// context's connection, is guarded (see platform_glx.cpp).
void watchWindow(unsigned long xWindow);
// Polled each idle tick: true once the watched window has been destroyed.
// It also reads whether the window manager marks the window hidden.
bool windowGone();
// The window manager marks the watched window out of sight while it may
// stay mapped: WM_STATE IconicState (ICCCM) or _NET_WM_STATE_HIDDEN (EWMH),
// as GNOME's mutter marks a minimised window it keeps mapped. As of the last
// windowGone; the watch connection follows both properties.
bool windowMarkedHidden();
// The watched X window id, or 0.
unsigned long watchedWindow();
// The size the server last gave the watched window, true once per change,
// read off the watch connection's own events (never a client's claim).
bool takeWindowResize(int& width, int& height);

// Watches GLUT's connection (the current context's) and the window watch's
// for loss. Once one breaks: one line naming the display, displayLost()
// turns true, and where Xlib would end the process it marks the connection
// dead instead, so that the sketch ends as for any other cause. Requests
// made on a dead connection are thrown away as they are made (libX11 never
// empties its output buffer there, and once it is full its callers crash),
// and complaints about extensions missing on it are dropped. Call once the
// window is open and watched.
void watchConnections();
bool displayLost();
// In a forked child, right after fork: the child's copies of the kit's X
// connections are pointed at /dev/null, so that nothing the child sends
// (freeglut's teardown at its exit) reaches the server as the parent's
// requests, and are dead from the start, as connections whose server has
// gone: no call on them waits for a reply, such as one another thread of
// the parent was waiting for when the child was forked.
void releaseXInChild();
// Around a fork, from the thread that forks: holds the kit's X connections
// (their display locks) so that no other thread is inside Xlib on them when
// the child is made, whose copies would otherwise stay locked for ever by a
// thread it does not have; and lets them go again in the parent.
void holdXForFork();
void releaseXInParent();

// Key repeat on GLUT's connection. freeglut tells a repeat by asking the
// server, when it reads a release, whether the key is still down: a sketch
// that reads its queue late (a busy machine, a long frame) finds the key
// already let go and passes on every repeat still queued as a release and a
// press. With `repeats` false the server is asked for detectable auto-repeat
// (XKB: no release until the key is let go), and a press of a key that the
// event stream, as it is read, still has down is dropped there. True when
// that holds (with `repeats` true, always); false where the server cannot
// detect repeats, and freeglut's own check is all there is.
bool filterKeyRepeats(bool repeats);

// Tells the window manager (WM_NORMAL_HINTS) the largest size the window may
// take, keeping the hints already set. From then on XGetGeometry of the
// kit's window, asked on GLUT's connection as Mesa asks, answers no more
// than that size (the kit's own questions get the server's answer): see
// platform_glx.cpp.
void advertiseLargestSize(unsigned long xWindow, int width, int height);

// The most bytes one text property request on GLUT's connection can carry
// (BIG-REQUESTS counted), or 0 without a current context.
unsigned long largestPropertyBytes();

// The X window of the current GLX drawable, or 0 without a current context.
unsigned long currentWindow();

// What the server says now, asked on the kit's own connection (GLUT's
// before requireDisplay opened it); one round trip each, never per frame.
//
// A window manager runs on the default screen: its WM_S<screen> selection
// has an owner (ICCCM). Asked afresh each time, since a manager can start
// or stop while a sketch runs; false without a connection.
bool windowManagerRuns();
// The screen's size in pixels as it is now, after any RandR change (GLUT
// keeps the one it found when it started); false when it cannot be asked.
// Once the window is watched it costs no round trip: the watch connection
// follows the root's size (see watchWindow).
bool screenSize(int& width, int& height);
// The server has `xWindow` at `width` by `height`. A ConfigureNotify can be
// sent by any client with any size; the server's answer tells a real one.
// True when the server cannot be asked (no connection, no window yet, or
// the window already gone).
bool windowHasSize(unsigned long xWindow, int width, int height);
// Sets the window's WM_CLASS, by which desktops, taskbars and window rules
// find it: instance the program's file name as started, class "Easel".
void nameWindowClass(unsigned long xWindow);

// ---- GLX --------------------------------------------------------------------

// Which swap-control mechanism a swap-interval request went through.
enum class SwapControl { Missing, Ext, Mesa, Sgi };

// Sets the swap interval of the current GLX drawable (vertical sync: 1 on,
// 0 off) through the first listed extension of GLX_EXT_swap_control,
// GLX_MESA_swap_control, GLX_SGI_swap_control. Without a current context or
// any listed extension it silently does nothing. SGI cannot express interval
// 0, so "off" is skipped there. Only the screen's extension string counts:
// the client string and a non-null glXGetProcAddressARB promise nothing, and
// calling an unlisted one can end the process with an X error.
SwapControl setSwapInterval(int interval);

// True when `name` appears as a whole space-separated token of `list`.
bool hasExtensionToken(const char* list, const char* name);

// Makes no GL context current. Once the display is lost, GL calls then do
// nothing, where Mesa would size the window's buffers from geometry queries
// that failed (gigabytes, seen here) at each swap. Only where no GL call is
// under way.
void dropCurrentContext();

// ---- Standard output and the terminal -----------------------------------------

// Standard output is a terminal (colour escapes make sense).
bool stdoutIsTerminal();

// One piece of a line for writeOut: `size` bytes from `data`, NULs included.
struct OutPiece {
  const char* data;
  std::size_t size;
};
// Writes every byte of `pieces`, in order, to standard output, after what
// stdio holds for it, as one write where the output takes it whole (so a
// line of up to PIPE_BUF bytes on a pipe arrives in one piece; a longer one
// goes in pieces of PIPE_BUF, in order). Where standard output is full (a
// slow reader, or one that stopped reading: a pipe, a terminal or a socket,
// blocking or not), it waits until there is room, with the ending signals
// free to arrive, and writes only then, so that no write can block where a
// signal would not end it. It stops early only when the output is gone
// (EPIPE, a closed descriptor), or when an ending signal has arrived and no
// ending is under way yet: the wait would hold that ending up.
void writeOut(const OutPiece* pieces, int count);
// An ending is under way, or (false) a new run has begun. From then on a
// first ending signal no longer stops writeOut: the ending's own lines are
// written whole, and only a second signal, which ends the process at once,
// cuts them.
void noteEndingUnderWay(bool underWay);

// Writes the ANSI sequence for a console attribute word (bits 0-2 foreground
// blue, green, red; bit 3 bright; bits 4-6 background; bit 7 bright
// background) when standard output is a terminal; nothing otherwise, so that
// a log piped to a file stays plain text.
void tintConsole(std::uint16_t attribute);

// The ANSI escape for an attribute word, e.g. "\x1b[0;37;40m"; `out` holds at
// least 32 characters. Pure, so the mapping is testable without a terminal.
void consoleEscape(std::uint16_t attribute, char* out);

namespace testing {
// Overrides the terminal test for tintConsole. -1 restores the real test.
void forceTerminal(int isTerminal);
}  // namespace testing

}  // namespace easel::platform
