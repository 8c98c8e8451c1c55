#pragma once
// The one way a sketch ends. Every cause comes here: Escape, the window
// manager's close, the window destroyed, SIGINT, SIGTERM and SIGHUP, an
// exception from the application, a fatal freeglut error, a lost display,
// the kit's refusals, the program's own exit (from any thread), a test
// harness finishing its run. A cause ends the process through exit, and the
// exit handler (ofOnExit) runs the ending's three steps (the application's
// exit, exitEvent, deleting the application): so the program's own atexit
// handlers run in the order their registration gives them, those registered
// after ofStartApp before the steps and the others after, and its static
// destructors and stdio flushing follow, for every cause. The ending knows
// which steps have begun and runs each of the others exactly once, in that
// order, on the loop's thread. The first cause decides the status, except
// that the program's own exit(n) from inside a step decides it (0 only
// where no failure came first) and a step that throws makes it 1; a cause
// that comes while an ending is under way is noted and the step under way
// goes on. Not installed.

class ofBaseApp;

namespace easel::ending {

// ---- A run ------------------------------------------------------------------

// A run begins (ofStartApp, or a harness's start): `app` (may be null) is the
// application the ending owns from now on and deletes as its last step. The
// calling process becomes the one that ends sketches: in a process forked
// from it the exit handler does nothing to the sketch, the ending signals
// have their default actions and the X connections are the child's copies,
// made harmless, from whichever thread it forked (see
// releaseSignalsInChild, holdXForFork and releaseXInChild).
void beginRun(ofBaseApp* app);

// The calling thread runs the loop (true, from ofStartApp) or no longer
// does (false, once the window's runLoop has returned). While it does, an
// exit another thread calls hands the steps to it: that thread waits while
// the loop's thread, where it next comes to the kit between pieces of
// application code, runs them and then stays there for good, so that the
// steps never run beside update or draw and freeglut's teardown never runs
// beside GLUT's loop.
void runOnThisThread(bool runs);

// The run's application, or null (none given, or deleted by the ending).
ofBaseApp* app();

// Deletes an application as the last step does: an exception from its
// destructor, which reaches std::terminate, is reported and the process ends
// with status 1 (through exit where exit processing has not begun).
void deleteApplication(ofBaseApp* app);

// ---- Causes -----------------------------------------------------------------

// Ends the sketch with `status` (0 for Escape, a close, a destroyed window;
// 1 for a failure). When no ending is under way: exit(status), which does
// not return, and whose exit handler runs the steps; under a keeper the
// keeper is told and this returns, the steps waiting for completeRun.
// During an ending (its steps, or exit processing) the cause is only noted
// and this returns: the first cause's status stands.
void end(int status);

// For a caller that must not return (freeglut's fatal error function): ends
// the process through exit, whose exit handler runs the steps not begun. A
// failure during an ending makes the status 1; inside exit processing it
// calls exit again, which goes on with the steps not begun and the rest of
// exit processing (the step under way never returns).
[[noreturn]] void endNow(int status);

// An ending signal or a lost display noted by the platform layer since the
// run began ends the sketch as end does (a signal first if both came).
// Polled by the loop between pieces of application code. True once the
// run's ending has begun (it only returns then under a keeper or during
// exit processing).
bool takeUpArrivals();

// The run's ending has begun: callbacks stop calling the application.
bool over();

// Writes "easel: exception from WHERE: WHAT" on standard error for the
// exception being handled (inside a catch block, or std::terminate).
void reportException(const char* where);

// ---- Exit processing --------------------------------------------------------

// ofOnExit's work: exit processing has begun. Runs the steps not begun, or,
// on a thread other than the loop's, has the loop's thread run them and
// waits; in a forked child it only notes that the child is exiting.
void atProgramExit();

// For at_quick_exit, under a keeper: quick_exit while a run had not
// completed is taken as exit is (see Keeper::processExiting), the steps not
// begun run, and the process ends there with status 1.
void atQuickExit();

// `act` is the last thing the loop's thread does, with its GL context, once
// it has run the steps for another thread's exit and before it leaves the
// rest of exit processing (freeglut's teardown among it) to that thread:
// the window module leaves the front buffer there, as it does just before
// the teardown when the loop's thread exits itself.
void setLoopThreadsLastAct(void (*act)());

// From now on freeglut's exit-time teardown may call the close notification
// during any exit (the callbacks are installed): registers, once, a handler
// that notes an exit the kit did not start and the status it was given, so
// that such a call is only noted and the status stands.
void watchForProcessExit();

// ---- Keeping the process (the test harness) ---------------------------------

// What a caller that keeps its process across runs hands the ending.
struct Keeper {
  // A cause ended the run: the process goes on. Called once per run,
  // possibly from inside the application's own code; the steps wait for
  // completeRun, called once that code has returned.
  void (*runEnded)(int status);
  // exit or quick_exit was called while a run had not completed (the sketch
  // called it itself): the steps not begun still run, and the status
  // becomes 1. Null: the program's own exit ends the process as without a
  // keeper (its status, its steps on the loop's thread).
  void (*processExiting)();
  // Which causes the keeper takes, given the status they would end the
  // process with; asked as each cause comes, inside the catch block of an
  // exception that caused it. A cause it does not take ends the process as
  // without a keeper. Null: every cause.
  bool (*keeps)(int status) = nullptr;
};
// Null: causes end the process again.
void keepProcess(const Keeper* keeper);

// Completes the run: the steps not begun, in order. Without a cause so far
// the run ends as a finish with status 0. Returns the status the process
// would have ended with: the first cause's (128 + N for signal N), 1 when a
// step threw. Later calls run nothing and return the same status.
int completeRun();

}  // namespace easel::ending
