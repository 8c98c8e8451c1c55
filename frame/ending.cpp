// The one way a sketch ends: the steps that have not begun, once each, then
// the process's exit with the first cause's status.
#include "frame/ending.h"

#include <pthread.h>
#include <unistd.h>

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
    bool statusKnown = true;    // false: the program's own exit, whose status stands
    int status = 0;             // the first cause's status
    int signal = 0;             // the first cause's signal, if it was one
  };
  Run run;

  // The process.
  pid_t startingProcess = 0;     // the process that began a run (0: none yet)
  bool exiting = false;          // exit processing has begun
  bool kitCalledExit = false;    // ... through the kit's own exit call,
  int exitCalledWith = 0;        // ... with this status
  bool contextDropped = false;   // the context of a window or display that is gone is no longer current
  const Keeper* keeper = nullptr;
};
Ending ending;

bool inStartingProcess() { return ending.startingProcess == 0 || getpid() == ending.startingProcess; }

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

int finalStatus() { return ending.run.failed ? 1 : ending.run.status; }

void flushEverything() {
  std::cout.flush();
  std::clog.flush();
  std::fflush(nullptr);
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

// One step of the ending; an exception is reported and the rest goes on.
template <class Step>
void runStep(const char* where, Step step) {
  dropContextOfGoneWindow();
  try {
    step();
  } catch (...) {
    reportException(where);
    ending.run.failed = true;
  }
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
  if (!run.exitBegun) {
    run.exitBegun = true;
    if (ofBaseApp* app = run.app) runStep("exit", [app] { app->exit(); });
  }
  if (!run.exitEventBegun) {
    run.exitEventBegun = true;
    static ofEventArgs args;
    runStep("an exitEvent listener", [] { ofCoreEvents.exitEvent.notify(nullptr, args); });
  }
  if (!run.deletionBegun) {
    run.deletionBegun = true;
    dropContextOfGoneWindow();
    ofBaseApp* app = run.app;
    run.app = nullptr;
    deleteApplication(app);
  }
}

// Ends the process once the steps have run: through exit, so that the
// program's own exit processing runs. Only a step that failed and cannot
// return (std::terminate, freeglut's fatal error) comes here with exit
// processing under way already, where exit cannot be called again.
[[noreturn]] void endProcess() {
  if (ending.exiting) {
    flushEverything();
    std::_Exit(finalStatus());
  }
  ending.exiting = true;
  ending.kitCalledExit = true;
  ending.exitCalledWith = finalStatus();
  std::exit(ending.exitCalledWith);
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
  if (ending.keeper != nullptr) {
    ending.keeper->runEnded(finalStatus());
    return;
  }
  runSteps();
  endProcess();
}

// Exit processing has begun without the kit: the program's exit, or main
// returning. Its status stands unless an earlier cause or a failure decides.
void noteProcessExit() {
  ending.exiting = true;
  // A run that has completed (the harness's) is no part of this exit.
  if (ending.run.completed) ending.run = Ending::Run();
  absorbArrivals();
  if (!ending.run.caused) {
    take(0);
    ending.run.statusKnown = false;
  }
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
// shell or a service manager sees it; a status that exit was not called with
// (a failure, or the first cause's during the program's own exit) is set
// here. Objects and handlers of shared libraries loaded before the program
// (libstdc++, Mesa, Poco) and functions marked as destructors come after
// this and do not run then.
struct LastWord {
  ~LastWord() {
    if (!inStartingProcess() || !ending.run.caused) return;
    if (ending.run.signal != 0 && !ending.run.failed) {
      flushEverything();
      platform::dieBySignal(ending.run.signal);
    }
    if (!ending.run.failed && !ending.run.statusKnown) return;
    if (ending.kitCalledExit && ending.exitCalledWith == finalStatus()) return;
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
  // Inside an ending the step under way fails, and never returns.
  if (ending.run.caused || ending.exiting) ending.run.failed = true;
  absorbArrivals();
  if (!ending.run.caused) take(status);
  runSteps();
  endProcess();
}

bool takeUpArrivals() {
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

bool over() { return ending.run.caused; }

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
  const bool runOpen = ending.run.begun && !ending.run.completed;
  const bool byKit = ending.kitCalledExit;
  noteProcessExit();
  if (ending.keeper != nullptr && runOpen && !byKit) {
    ending.keeper->processExiting();
    ending.run.failed = true;
  }
  runSteps();
}

void watchForProcessExit() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit([] {
    if (!ending.exiting) noteProcessExit();
  });
}

void keepProcess(const Keeper* keeper) { ending.keeper = keeper; }

int completeRun() {
  if (!ending.run.caused) take(0);
  runSteps();
  ending.run.completed = true;
  return finalStatus();
}

}  // namespace easel::ending
