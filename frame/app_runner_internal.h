#pragma once
// The exit sequence and the kit's own way of ending a sketch. Not installed:
// the window module, the harness and the tests use it.

#include "frame/app_runner.h"

namespace easel {

// The application's exit, then exitEvent, then deleting the application:
// at most once per run (later calls do nothing). Each step runs even when an
// earlier one threw; an exception is reported on standard error. Returns
// false when any step threw.
bool runExitSequence();

// Ends the process on the kit's behalf (Escape, window closed or destroyed,
// a failure the kit reports): marks the exit as under way, runs the exit
// sequence now, while the window and its GL context still exist, then calls
// exit with `status` (1 instead when the sequence threw). Does nothing when
// an exit is already under way.
void finishSketch(int status);

// Writes "easel: exception from WHERE: WHAT" on standard error for the
// exception being handled (inside a catch block, or std::terminate).
void reportException(const char* where);

// Ends the sketch after an ending signal (SIGINT, SIGTERM, SIGHUP): the exit
// sequence as finishSketch runs it, then the end by that signal, so that a
// shell reports 128 + its number (status 1 instead when the sequence threw).
// Does nothing when an exit is already under way.
void finishBySignal(int signal);

// Where finishSketch goes: by default it runs the exit sequence and calls
// exit(status). With a hook set (the harness) it only hands the status to
// the hook and returns, so that a test process survives a sketch ending
// itself (Escape); the hook's owner runs the exit sequence once the GLUT
// callback under way has returned. Null restores exit.
using FinishHook = void (*)(int status);
void setFinishHook(FinishHook hook);

// Records `app` as the running application and zeroes its pointer fields,
// the first steps of ofStartApp; the harness attaches applications this way.
void installApp(ofBaseApp* app);

// Lets the exit sequence run again for the next application (the harness
// finishes several runs in one process).
void rearmExitSequence();

}  // namespace easel
