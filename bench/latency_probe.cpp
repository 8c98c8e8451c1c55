// How long after the pointer moves does a window show it? Measured from
// outside, as a user would feel it: XTest moves the pointer at a random moment
// of the program's frame, DAMAGE says when the window's picture changes, and
// XGetImage reads back the few pixels where the square must appear until it
// is there. The latency of one sample is the time from sending the move to
// the first read-back that shows the square at the pointer.
//
//   latency_probe [--samples N] [--per-visit K] [--max-delay-ms D] [--seed S]
//                 [--pause-others] WINDOW[:PID]...
//
// Each WINDOW (an X window id, decimal or 0x hex) belongs to a running
// program that draws a 20 by 20 square of (240, 180, 40) centred on the
// pointer over a darker background: bench/latency_sketch and
// bench/latency_glut. The probe places the windows side by side so that all
// of them stay alive, and interleaves them: it visits them in a shuffled order,
// K samples per visit, N samples per window in all. Within a visit the pointer
// jumps between two points 200 pixels apart, after a random wait of up to D
// milliseconds from the moment the previous move was seen, so that moves fall
// at every phase of the program's frame (D at least one frame period).
// With --pause-others, the programs whose PID is given are stopped (SIGSTOP)
// while another window is visited and continued for their own visits:
// unpaced loops then do not load the one being measured. All are continued
// when the probe ends.
//
// Standard output: one line "sample I MICROSECONDS" per sample, I the index of
// the window among the arguments, then "missed I COUNT" for each window: moves
// whose square did not appear within a second (the visit then starts over).
// Status 0 when every window gave its samples, 1 with a reason on standard
// error otherwise, 2 for a bad command line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWindowSide = 500;
constexpr int kGap = 10;  // pixels between the placed windows
// Window pixels the pointer jumps between: far enough apart that the square
// (20 by 20) around one never covers the other.
constexpr int kPointA[2] = {150, 250};
constexpr int kPointB[2] = {350, 250};
constexpr int kSquareRgb[3] = {240, 180, 40};
constexpr int kTolerance = 6;  // per channel, 0-255
constexpr std::int64_t kMoveDeadlineNanos = 1000000000;  // a move not shown within a second is missed
constexpr int kSettleTries = 20;

std::int64_t nowNanos() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleepNanos(std::int64_t nanos) {
  timespec left{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// A window that goes away under the probe gives BadWindow or BadMatch;
// libX11's default handler would end the process without saying which.
int xErrors = 0;
int noteError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}

struct Target {
  Window window = 0;
  pid_t pid = 0;  // the program's process, 0 when not given
  Damage damage = 0;
  int rootX = 0, rootY = 0;  // where the window's pixel (0, 0) is on the screen
  std::vector<std::int64_t> waits;      // nanoseconds before each move, one per sample
  std::vector<std::int64_t> latencies;  // nanoseconds
  int missed = 0;
};

int channelShift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Whether the window shows the square over (x, y) now: the 3 by 3 pixels
// around that point all have the square's colour.
bool squareShown(Display* display, const Target& target, int x, int y) {
  XImage* image = XGetImage(display, target.window, x - 1, y - 1, 3, 3, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
  bool shown = true;
  for (int row = 0; row < 3 && shown; ++row) {
    for (int column = 0; column < 3 && shown; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      for (int c = 0; c < 3; ++c) {
        const unsigned long bits = masks[c] >> channelShift(masks[c]);
        const int value = static_cast<int>(((pixel & masks[c]) >> channelShift(masks[c])) * 255 / (bits ? bits : 1));
        if (std::abs(value - kSquareRgb[c]) > kTolerance) shown = false;
      }
    }
  }
  XDestroyImage(image);
  return shown;
}

class Probe {
 public:
  explicit Probe(Display* display) : display(display) {
    int error = 0;
    XDamageQueryExtension(display, &damageEventBase, &error);
  }

  void move(const Target& target, int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), target.rootX + x, target.rootY + y, CurrentTime);
    XFlush(display);
  }

  // Nanoseconds from `start` to the first read-back, after a change of the
  // window's picture, that shows the square over (x, y); -1 after the deadline.
  std::int64_t waitForSquare(const Target& target, int x, int y, std::int64_t start) {
    const int fd = ConnectionNumber(display);
    for (;;) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageEventBase + XDamageNotify) continue;
        if (reinterpret_cast<XDamageNotifyEvent*>(&event)->damage != target.damage) continue;
        // Empty the damage before reading: a frame drawn from here on
        // reports again, one drawn before it is in what is read now.
        XDamageSubtract(display, target.damage, None, None);
        if (squareShown(display, target, x, y)) return nowNanos() - start;
      }
      const std::int64_t left = start + kMoveDeadlineNanos - nowNanos();
      if (left <= 0) return -1;
      pollfd wait{fd, POLLIN, 0};
      poll(&wait, 1, static_cast<int>(left / 1000000) + 1);
    }
  }

  // Brings the pointer to point A of the window and waits until the square is
  // there. The first moves into a window that has not drawn yet are dropped
  // by the program, and a move to where the pointer already is reports
  // nothing, so it alternates between A and one pixel beside it.
  bool settle(Target& target) {
    for (int i = 0; i < kSettleTries; ++i) {
      const int x = kPointA[0] + (i % 2), y = kPointA[1];
      XDamageSubtract(display, target.damage, None, None);
      const std::int64_t start = nowNanos();
      move(target, x, y);
      if (waitForSquare(target, x, y, start) >= 0) {
        pointerAt[0] = x;
        pointerAt[1] = y;
        return true;
      }
    }
    return false;
  }

  // One measured move, from whichever point the pointer is at to the other.
  // Returns false when the move was not shown in time.
  bool sample(Target& target, std::int64_t waitNanos) {
    const bool atA = pointerAt[0] != kPointB[0];
    const int x = atA ? kPointB[0] : kPointA[0], y = atA ? kPointB[1] : kPointA[1];
    sleepNanos(waitNanos);
    XDamageSubtract(display, target.damage, None, None);
    const std::int64_t start = nowNanos();
    move(target, x, y);
    const std::int64_t latency = waitForSquare(target, x, y, start);
    if (latency < 0) {
      ++target.missed;
      return false;
    }
    target.latencies.push_back(latency);
    pointerAt[0] = x;
    pointerAt[1] = y;
    return true;
  }

 private:
  Display* display;
  int damageEventBase = 0;
  int pointerAt[2] = {-1, -1};  // window pixels of the last move that was shown
};

// Puts the windows side by side on the screen and waits until the server has
// them there; false when they do not fit or do not get there.
bool placeWindows(Display* display, std::vector<Target>& targets) {
  const int screen = DefaultScreen(display);
  const int columns = DisplayWidth(display, screen) / (kWindowSide + kGap);
  const int rows = DisplayHeight(display, screen) / (kWindowSide + kGap);
  if (static_cast<int>(targets.size()) > columns * rows) {
    std::fprintf(stderr, "latency_probe: %zu windows of %d pixels do not fit on a %dx%d screen\n", targets.size(),
                 kWindowSide, DisplayWidth(display, screen), DisplayHeight(display, screen));
    return false;
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    targets[i].rootX = column * (kWindowSide + kGap);
    targets[i].rootY = row * (kWindowSide + kGap);
    XMoveWindow(display, targets[i].window, targets[i].rootX, targets[i].rootY);
  }
  XSync(display, False);
  const std::int64_t deadline = nowNanos() + 10 * kMoveDeadlineNanos;
  for (Target& target : targets) {
    for (;;) {
      int x = 0, y = 0;
      Window child = 0;
      if (XTranslateCoordinates(display, target.window, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
          x == target.rootX && y == target.rootY)
        break;
      if (nowNanos() > deadline || xErrors != 0) {
        std::fprintf(stderr, "latency_probe: window 0x%lx did not move to (%d, %d)\n", target.window, target.rootX,
                     target.rootY);
        return false;
      }
      sleepNanos(1000000);
    }
  }
  return true;
}

bool parseCount(const char* text, long low, long* out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low) return false;
  *out = value;
  return true;
}

// The programs stopped by --pause-others never stay stopped after the probe.
std::vector<pid_t> pausable;
void continueAll() {
  for (const pid_t pid : pausable) kill(pid, SIGCONT);
}

int usage() {
  std::fprintf(stderr,
               "usage: latency_probe [--samples N] [--per-visit K] [--max-delay-ms D] [--seed S] [--pause-others] "
               "WINDOW[:PID]...\n");
  return 2;
}

int measure(int argc, char** argv) {
  long samples = 300, perVisit = 5, maxDelayMillis = 17, seed = -1;
  bool pauseOthers = false;
  std::vector<Target> targets;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pause-others") {
      pauseOthers = true;
      continue;
    }
    long* option = arg == "--samples"        ? &samples
                   : arg == "--per-visit"    ? &perVisit
                   : arg == "--max-delay-ms" ? &maxDelayMillis
                   : arg == "--seed"         ? &seed
                                             : nullptr;
    if (option != nullptr) {
      if (i + 1 >= argc || !parseCount(argv[++i], option == &maxDelayMillis || option == &seed ? 0 : 1, option))
        return usage();
      continue;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[i], &end, 0);
    if (end == argv[i] || id == 0) return usage();
    Target target;
    target.window = id;
    if (*end == ':') {
      const char* pidText = end + 1;
      const long pid = std::strtol(pidText, &end, 10);
      if (end == pidText || pid <= 0) return usage();
      target.pid = static_cast<pid_t>(pid);
    }
    if (*end != '\0') return usage();
    targets.push_back(target);
  }
  if (targets.empty()) return usage();

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "latency_probe: cannot open display '%s'\n", XDisplayName(nullptr));
    return 1;
  }
  XSetErrorHandler(noteError);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) ||
      !XDamageQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "latency_probe: the X server lacks XTEST or DAMAGE\n");
    return 1;
  }
  XDamageQueryVersion(display, &major, &minor);
  if (!placeWindows(display, targets)) return 1;
  for (Target& target : targets) target.damage = XDamageCreate(display, target.window, XDamageReportNonEmpty);
  XSync(display, False);
  if (xErrors != 0) {
    std::fprintf(stderr, "latency_probe: a window could not be watched (gone already?)\n");
    return 1;
  }

  std::mt19937_64 random(seed >= 0 ? static_cast<std::uint64_t>(seed) : std::random_device{}());
  std::vector<std::size_t> visits;
  const long visitsEach = (samples + perVisit - 1) / perVisit;
  for (std::size_t i = 0; i < targets.size(); ++i) visits.insert(visits.end(), visitsEach, i);
  std::shuffle(visits.begin(), visits.end(), random);
  // Stratified waits: sample k of a window waits a random time within the
  // k-th of `samples` equal slices of 0 .. D, in shuffled order. The moves
  // then cover the phases of the frame evenly, which keeps the spread of the
  // median between runs far below that of waits drawn independently.
  std::uniform_real_distribution<double> within(0.0, 1.0);
  const double slice = static_cast<double>(maxDelayMillis) * 1e6 / static_cast<double>(samples);
  for (Target& target : targets) {
    for (long k = 0; k < samples; ++k)
      target.waits.push_back(static_cast<std::int64_t>((static_cast<double>(k) + within(random)) * slice));
    std::shuffle(target.waits.begin(), target.waits.end(), random);
  }

  Probe probe(display);
  if (pauseOthers) {
    for (const Target& target : targets)
      if (target.pid > 0) pausable.push_back(target.pid);
  }
  for (const std::size_t index : visits) {
    Target& target = targets[index];
    if (pauseOthers) {
      for (const Target& other : targets)
        if (other.pid > 0 && &other != &target) kill(other.pid, SIGSTOP);
      if (target.pid > 0) kill(target.pid, SIGCONT);
    }
    long taken = 0, tries = 0;
    bool settled = false;
    while (taken < perVisit && static_cast<long>(target.latencies.size()) < samples) {
      // 20 missed moves in one visit: something is wrong with the program,
      // not with one frame of it.
      if (++tries > perVisit + 20) {
        std::fprintf(stderr, "latency_probe: window %zu (0x%lx) keeps missing moves\n", index, target.window);
        return 1;
      }
      if (!settled && !probe.settle(target)) {
        std::fprintf(stderr, "latency_probe: window %zu (0x%lx) never showed the square at the pointer\n", index,
                     target.window);
        return 1;
      }
      // A missed move leaves the pointer's square unknown: settle again.
      settled = probe.sample(target, target.waits[target.latencies.size()]);
      if (settled) ++taken;
    }
    if (xErrors != 0) {
      std::fprintf(stderr, "latency_probe: X errors while measuring window %zu (0x%lx); did it end?\n", index,
                   target.window);
      return 1;
    }
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (const std::int64_t nanos : targets[i].latencies)
      std::printf("sample %zu %lld\n", i, static_cast<long long>(nanos / 1000));
  }
  for (std::size_t i = 0; i < targets.size(); ++i) std::printf("missed %zu %d\n", i, targets[i].missed);
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = measure(argc, argv);
  continueAll();
  return status;
}
