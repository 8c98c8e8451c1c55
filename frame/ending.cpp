// The one way a sketch ends: the first cause, then the process's exit, whose
// exit handler runs the steps that have not begun, once each, on the loop's
// thread.
#include "frame/ending.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "frame/app_runner.h"
#include "frame/events.h"
#include "frame/platform.h"

namespace easel::ending {
namespace {

// Nothing here is touched by a signal handler: the platform layer notes
// signals and a lost display, and the ending reads them (absorbArrivals).
struct Ending {
  // The run: its application and how far its steps have got.
  struct Run {
    ofBaseApp* app = nullptr;  // owned until the deletion step
    bool begun = false;        // beginRun has been called: there are steps to run
    bool exitBegun = false;
    bool exitEventBegun = false;
    bool deletionBegun = false;
    bool completed = false;  // completeRun has returned
    bool failed = false;     // a step threw, or freeglut failed inside one
    // The first cause.
    bool caused = false;        // a cause has been taken up: the ending is under way
    bool statusKnown = true;    // false: the program's own exit, with a status nobody told the kit
    int status = 0;             // the first cause's status
    int signal = 0;             // the first cause's signal, if it was one
    // The program's own exit(n) from inside a step (or from another thread
    // while the steps ran): its status is the process's.
    bool exitedInStep = false;
    int exitedInStepWith = 0;
  };
  Run run;

  // The process.
  pid_t startingProcess = 0;        // the process that began a run (0: none yet)
  std::atomic<bool> exiting{false};  // exit processing has begun (on any thread)
  pthread_t exitThread{};           // ... on this thread (set before exiting)
  bool kitCalledExit = false;       // ... through the kit's own exit call
  bool lastExitKnown = false;       // the status the latest exit call was given is known:
  int lastExitStatus = 0;           // ... this one
  bool stepUnderWay = false;        // a step runs inside exit processing: an exit now is a second one
  pthread_t stepsThread{};          // ... on this thread
  bool kitExitsAgain = false;       // the kit's own second exit, for a failure that cannot return
  bool contextDropped = false;      // the context of a window or display that is gone is no longer current
  const Keeper* keeper = nullptr;
};
Ending ending;

// The loop's thread, and exit processing that another thread began (the
// program's own exit from a thread of its own): the steps must not run
// beside update or draw, nor freeglut's teardown while GLUT's loop runs, so
// the exiting thread hands the steps to the loop's thread and waits, and the
// loop's thread runs them where it next can and then stays where it is.
struct Threads {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  bool loopRuns = false;  // a thread runs the loop and serves the steps
  pthread_t loop{};
  std::atomic<bool> exitElsewhere{false};  // exit processing runs on another thread
  // The other thread's exit, as it told it (written under the lock).
  bool told = false;
  int status = 0;
  bool stepsAsked = false;  // its exit handler waits for the steps
  bool stepsDone = false;
  bool serving = false;  // the loop's thread runs them (touched by that thread only)
  void (*lastAct)() = nullptr;  // the loop's thread's, before it hands exit processing back
};
Threads threads;

// A keeper takes the program's own exit as the end of a run that failed
// (the harness's); one without processExiting leaves it as without a keeper.
bool keepsOwnExit() { return ending.keeper != nullptr && ending.keeper->processExiting != nullptr; }

bool inStartingProcess() { return ending.startingProcess == 0 || getpid() == ending.startingProcess; }

bool onLoopThread() { return threads.loopRuns && pthread_equal(pthread_self(), threads.loop) != 0; }
bool onAnotherThread() { return threads.loopRuns && pthread_equal(pthread_self(), threads.loop) == 0; }
bool onExitThread() { return pthread_equal(pthread_self(), ending.exitThread) != 0; }

// Exit processing is this thread's from now on, unless another thread's
// began first. With `elsewhere`, the calling thread is not the loop's, which
// is to run the steps for it.
bool claimExit(bool elsewhere = false, bool told = false, int status = 0) {
  pthread_mutex_lock(&threads.lock);
  const bool claimed = !ending.exiting;
  if (claimed) {
    ending.exitThread = pthread_self();
    ending.exiting = true;
    if (elsewhere) {
      threads.told = told;
      threads.status = status;
      threads.exitElsewhere = true;
    }
  }
  pthread_mutex_unlock(&threads.lock);
  return claimed;
}

void take(int status) {
  ending.run.caused = true;
  ending.run.status = status;
  platform::noteEndingUnderWay(true);
}

// A signal or a lost display that came before any other cause is the first.
void absorbArrivals() {
  if (ending.run.caused) return;
  if (const int signal = platform::endingSignal()) {
    take(128 + signal);
    ending.run.signal = signal;
  } else if (platform::displayLost()) {
    take(1);
  }
}

int finalStatus() {
  const Ending::Run& run = ending.run;
  if (run.failed) return 1;
  if (run.exitedInStep) {
    // Reporting a failure the program found on its way out (a save that
    // failed, say); only 0 does not replace a failure that came first.
    const bool causeFailed = run.statusKnown && run.signal == 0 && run.status != 0;
    return run.exitedInStepWith == 0 && causeFailed ? run.status : run.exitedInStepWith;
  }
  return run.status;
}

void flushEverything() {
  std::cout.flush();
  std::clog.flush();
  std::fflush(nullptr);
}

[[noreturn]] void stayForever() {
  for (;;) pause();
}

// Once the display or the window is gone, GL calls made after this do
// nothing instead of letting Mesa size the window from geometry queries that
// failed: it takes the size from variables the failed query never set, and
// drawing into buffers of that size corrupts the heap (seen in `exit` drawing
// after another client destroyed the window). Called between steps, where no
// GL call is under way.
void dropContextOfGoneWindow() {
  if (ending.contextDropped || !(platform::displayLost() || platform::windowGone())) return;
  ending.contextDropped = true;
  platform::dropCurrentContext();
}

void exitCalledInStep(int status, void*);

// One step of the ending, begun at most once; an exception is reported and
// the rest goes on. Inside exit processing, an exit called from the step is
// a second one: exit processing then goes on from its newest handler and the
// step never returns, so a handler registered just before it takes over.
template <class Step>
void runStep(bool& begun, const char* where, Step step) {
  if (begun) return;
  begun = true;
  dropContextOfGoneWindow();
  if (ending.exiting) on_exit(exitCalledInStep, nullptr);
  ending.stepUnderWay = true;
  ending.stepsThread = pthread_self();
  try {
    step();
  } catch (...) {
    reportException(where);
    ending.run.failed = true;
  }
  ending.stepUnderWay = false;
}

[[noreturn]] void endProcess();

// Destructors are noexcept, so what one throws reaches std::terminate, which
// must not return: the deletion is the last step, so the process ends there.
[[noreturn]] void destructorThrew() {
  reportException("the application's destructor");
  ending.run.failed = true;
  endProcess();
}

void runSteps() {
  Ending::Run& run = ending.run;
  if (!run.begun) return;
  ofBaseApp* const app = run.app;
  runStep(run.exitBegun, "exit", [app] {
    if (app != nullptr) app->exit();
  });
  runStep(run.exitEventBegun, "an exitEvent listener", [] {
    static ofEventArgs args;
    ofCoreEvents.exitEvent.notify(nullptr, args);
  });
  runStep(run.deletionBegun, "the application's destructor", [] {
    ofBaseApp* doomed = ending.run.app;
    ending.run.app = nullptr;
    deleteApplication(doomed);
  });
}

// The steps not begun, from exit processing. On the loop's thread serving
// another thread's exit, that thread is told, and this one stays here: the
// rest of exit processing (freeglut's teardown among it) is the other
// thread's, and GLUT's loop must not run beside it.
void finishSteps() {
  runSteps();
  if (!threads.serving) return;
  // The context is current on this thread only: what needs it at the end
  // is done here, before the other thread tears the window down.
  if (threads.lastAct != nullptr) threads.lastAct();
  // Then the context is let go, for that teardown makes it current there,
  // and GLX refuses a context that another thread has current: Mesa 25
  // (Debian 13) keeps that rule (BadAccess from glXMakeContextCurrent,
  // which Xlib's default handler made status 1), where Mesa 22.3 (Debian
  // 12) let both threads have it.
  platform::dropCurrentContext();
  pthread_mutex_lock(&threads.lock);
  threads.stepsDone = true;
  pthread_cond_broadcast(&threads.changed);
  pthread_mutex_unlock(&threads.lock);
  stayForever();
}

// exit called while exit processing is under way on another thread (two
// threads of the program calling exit, or one calling it while a cause of
// the kit's ends the sketch): its status is the program's, and the thread
// stays here, leaving the rest of exit processing to the first.
[[noreturn]] void secondExitElsewhere(bool told, int status) {
  if (told) {
    ending.run.exitedInStep = true;
    ending.run.exitedInStepWith = status;
  }
  stayForever();
}

// Registered before each step inside exit processing (runStep): runs when
// exit is called again from inside the step, as the program's own exit(n) or
// the kit's for a failure that cannot return. Otherwise it runs after the
// exit handler, with nothing left to do.
void exitCalledInStep(int status, void*) {
  if (!inStartingProcess()) return;
  if (!ending.stepUnderWay || pthread_equal(pthread_self(), ending.stepsThread) == 0) {
    if (!onExitThread()) secondExitElsewhere(true, status);
    return;
  }
  ending.stepUnderWay = false;
  ending.lastExitKnown = true;
  ending.lastExitStatus = status;
  if (ending.kitExitsAgain) {
    ending.kitExitsAgain = false;
  } else {
    ending.run.exitedInStep = true;
    ending.run.exitedInStepWith = status;
  }
  finishSteps();
}

// Exit processing has begun without the kit: the program's exit, or main
// returning. Its status stands unless a failure decides.
void noteExit(bool told, int status) {
  if (told) {
    ending.lastExitKnown = true;
    ending.lastExitStatus = status;
  }
  // A run that has completed (the harness's) is no part of this exit.
  if (ending.run.completed) ending.run = Ending::Run();
  absorbArrivals();
  if (!ending.run.caused) {
    take(status);
    ending.run.statusKnown = told;
  }
}

// ... on this thread.
void noteProcessExit(bool told, int status) {
  if (!claimExit()) {
    if (!onExitThread()) secondExitElsewhere(told, status);
    return;
  }
  noteExit(told, status);
}

// ... on a thread other than the loop's: the loop's thread stops calling the
// application where it next can, and waits for the steps.
void noteExitElsewhere(bool told, int status) {
  if (!claimExit(true, told, status)) {
    if (!onExitThread()) secondExitElsewhere(told, status);
    return;
  }
  platform::noteEndingUnderWay(true);
  platform::wakeLoop();
}

// The exit handler on the other thread: the steps are the loop's to run.
void handStepsToTheLoop() {
  if (!threads.exitElsewhere) noteExitElsewhere(false, 0);
  pthread_mutex_lock(&threads.lock);
  threads.stepsAsked = true;
  pthread_cond_broadcast(&threads.changed);
  pthread_mutex_unlock(&threads.lock);
  platform::wakeLoop();
  pthread_mutex_lock(&threads.lock);
  while (!threads.stepsDone) pthread_cond_wait(&threads.changed, &threads.lock);
  pthread_mutex_unlock(&threads.lock);
}

// On the loop's thread, once another thread's exit has begun: waits for its
// exit handler to ask, runs the steps and stays here.
[[noreturn]] void serveExitElsewhere() {
  threads.serving = true;
  pthread_mutex_lock(&threads.lock);
  while (!threads.stepsAsked) pthread_cond_wait(&threads.changed, &threads.lock);
  const bool told = threads.told;
  const int status = threads.status;
  pthread_mutex_unlock(&threads.lock);
  noteExit(told, status);
  finishSteps();
  stayForever();  // unreachable: finishSteps stays when serving
}

void serveIfExitElsewhere() {
  if (threads.exitElsewhere.load() && !threads.serving && onLoopThread()) serveExitElsewhere();
}

// Ends the process through exit, whose exit handler runs the steps: the
// program's own exit handlers registered after ofStartApp run before them,
// and those registered before it after them, as with the program's own exit.
// Inside exit processing already (a failure that cannot return), it calls
// exit again, which goes on with the rest of exit processing.
[[noreturn]] void endProcess() {
  // Serving another thread's exit: the rest of the steps, and that thread is told.
  if (threads.serving && onLoopThread()) {
    ending.stepUnderWay = false;
    finishSteps();
  }
  const int status = finalStatus();
  if (ending.exiting && onExitThread()) {
    ending.kitExitsAgain = ending.stepUnderWay;
    std::exit(status);
  }
  if (!claimExit()) {
    if (threads.exitElsewhere && onLoopThread() && !threads.serving) serveExitElsewhere();
    secondExitElsewhere(false, 0);
  }
  ending.kitCalledExit = true;
  ending.lastExitKnown = true;
  ending.lastExitStatus = status;
  std::exit(status);
}

// A forked child in the kit's code (it went on into the loop): it ends with
// `status`, and the sketch stays the parent's.
void childEnds(int status) {
  if (ending.exiting) return;
  ending.exiting = true;
  std::exit(status);
}

// The first cause has just been taken up.
void proceed() {
  const Keeper* keeper = ending.keeper;
  if (keeper != nullptr && (keeper->keeps == nullptr || keeper->keeps(finalStatus()))) {
    keeper->runEnded(finalStatus());
    return;
  }
  endProcess();
}

void beforeFork() {
  if (inStartingProcess()) platform::holdXForFork();
}

void afterForkInParent() { platform::releaseXInParent(); }

void inForkedChild() {
  platform::releaseSignalsInChild();
  platform::releaseXInChild();
}

// The last word of exit processing. Constructed before every other object of
// the program (101 is the first priority a program may use), so destroyed
// after all of them and after every atexit handler registered since: the
// program's own handlers, its static destructors and the kit's have run
// when it acts. A signal ends the process by that signal here, so that a
// shell or a service manager sees it; a status that the latest exit was not
// called with (a failure, or the first cause's during the program's own
// exit) is set here. Objects and handlers of shared libraries loaded before
// the program (libstdc++, Mesa, Poco) and functions marked as destructors
// come after this and do not run then.
struct LastWord {
  ~LastWord() {
    const Ending::Run& run = ending.run;
    if (!inStartingProcess() || !run.caused) return;
    if (run.signal != 0 && !run.failed && !run.exitedInStep) {
      flushEverything();
      platform::dieBySignal(run.signal);
    }
    if (!run.failed && !run.statusKnown && !run.exitedInStep) return;
    if (ending.lastExitKnown && ending.lastExitStatus == finalStatus()) return;
    flushEverything();
    std::_Exit(finalStatus());
  }
};
__attribute__((init_priority(101))) LastWord lastWord;

}  // namespace

void beginRun(ofBaseApp* app) {
  static bool forkWatched = false;
  if (!forkWatched) {
    forkWatched = true;
    pthread_atfork(beforeFork, afterForkInParent, inForkedChild);
  }
  ending.startingProcess = getpid();
  ending.run = Ending::Run();
  ending.run.app = app;
  ending.run.begun = true;
  platform::noteEndingUnderWay(false);
}

void runOnThisThread(bool runs) {
  threads.loop = pthread_self();
  threads.loopRuns = runs;
}

ofBaseApp* app() { return ending.run.app; }

void deleteApplication(ofBaseApp* app) {
  if (app == nullptr) return;
  const std::terminate_handler previous = std::set_terminate(destructorThrew);
  delete app;
  std::set_terminate(previous);
}

void end(int status) {
  if (!inStartingProcess()) {
    childEnds(status);
    return;
  }
  serveIfExitElsewhere();
  if (ending.run.caused || ending.exiting) return;  // noted: the step under way goes on
  absorbArrivals();
  if (!ending.run.caused) take(status);
  proceed();
}

void endNow(int status) {
  if (!inStartingProcess()) {
    childEnds(status);
    std::_Exit(status);
  }
  serveIfExitElsewhere();
  // Inside an ending the step under way fails, and never returns.
  if (ending.run.caused || ending.exiting) ending.run.failed = true;
  absorbArrivals();
  if (!ending.run.caused) take(status);
  endProcess();
}

bool takeUpArrivals() {
  serveIfExitElsewhere();
  if (ending.run.caused) return true;
  if (ending.exiting || (platform::endingSignal() == 0 && !platform::displayLost())) return false;
  if (!inStartingProcess()) {
    childEnds(1);
    return true;
  }
  absorbArrivals();
  proceed();
  return true;
}

bool over() { return ending.run.caused || threads.exitElsewhere.load(); }

void reportException(const char* where) {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    std::fprintf(stderr, "easel: exception from %s\n", where);
    return;
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "easel: exception from %s: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "easel: exception from %s: not a std::exception\n", where);
  }
}

void atProgramExit() {
  if (!inStartingProcess()) {
    ending.exiting = true;
    return;
  }
  if (ending.exiting && !onExitThread()) secondExitElsewhere(false, 0);
  if (onAnotherThread() && !keepsOwnExit()) {
    handStepsToTheLoop();
    return;
  }
  const bool runOpen = ending.run.begun && !ending.run.completed;
  const bool byKit = ending.kitCalledExit;
  if (!ending.exiting) noteProcessExit(false, 0);
  if (keepsOwnExit() && runOpen && !byKit) {
    ending.keeper->processExiting();
    ending.run.failed = true;
  }
  finishSteps();
}

void atQuickExit() {
  if (!inStartingProcess() || !keepsOwnExit() || !ending.run.begun || ending.run.completed) return;
  ending.exiting = true;
  ending.keeper->processExiting();
  ending.run.failed = true;
  if (!ending.run.caused) take(1);
  runSteps();
  flushEverything();
  std::_Exit(1);
}

void setLoopThreadsLastAct(void (*act)()) { threads.lastAct = act; }

void watchForProcessExit() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  on_exit(
      [](int status, void*) {
        if (!inStartingProcess()) return;
        if (ending.exiting) {
          if (!onExitThread()) secondExitElsewhere(true, status);
          return;
        }
        if (onAnotherThread() && !keepsOwnExit()) {
          noteExitElsewhere(true, status);
        } else {
          noteProcessExit(true, status);
        }
      },
      nullptr);
}

void keepProcess(const Keeper* keeper) { ending.keeper = keeper; }

int completeRun() {
  if (!ending.run.caused) take(0);
  runSteps();
  ending.run.completed = true;
  return finalStatus();
}

}  // namespace easel::ending
