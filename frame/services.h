#pragma once
// Clock, random numbers, log, console tint, sleep and vertical sync.

#include "language.h"

#include <string>

// ---- Clock: unsigned 32-bit monotonic milliseconds ---------------------------

// Restarts the clock that ofMillisSinceStart and ofSecondsSinceStart measure from.
void ofRestartClock();
// Milliseconds since the last restart (or load), modulo 2^32 read as signed:
// correct across one wrap of the clock; 2^31 ms (about 24.9 days) or more reads negative.
int ofMillisSinceStart();
// The same difference in seconds, as a float.
float ofSecondsSinceStart();
// The raw clock reading in milliseconds (wraps every 2^32 ms, about 49.7 days).
int ofTickMillis();

// ---- Random numbers: 15-bit draws, 0 to 32767 ---------------------------------

// Seeds the generator from the system tick count.
void ofReseedRandom();
// Seeds the generator with a fixed value: the same seed gives the same sequence.
void ofSeedRandomWith(int seed);
// Uniform in [min(a, b), max(a, b)); returns a without drawing when a == b.
// Steps (each rounded to float): range = high - low; t = draw * range;
// result = low + t / 32768; a result that rounds onto high becomes the float
// just below it (so +inf as high gives FLT_MAX). Other non-finite bounds give
// the IEEE result of those steps (a NaN bound gives NaN).
float ofRandomRange(float a, float b);
// draw / 32768, in [0, 1).
float ofRandomUnit();
// draw / 32768 * 2 - 1, in [-1, 1).
float ofRandomSigned();
// ofRandomRange(0, window width); 0 without drawing when the width is 0.
float ofRandomX();
// ofRandomRange(0, window height); 0 without drawing when the height is 0.
float ofRandomY();

// ---- Log: lines on standard output -------------------------------------------

enum : int {
  OF_VERBOSE = 0,
  OF_NOTICE = 1,
  OF_WARNING = 2,
  OF_ERROR = 3,
  OF_FATAL_ERROR = 4,
};

// Lines below this level are dropped; starts at OF_WARNING. Any int is taken.
void ofSetLogThreshold(int level);
int ofGetLogThreshold();  // the threshold now in force
// Writes prefix, the printf-formatted message and a newline to standard output,
// unless level is below the threshold, as one whole line after what stdio
// holds for it: each line arrives when it is written, also on a pipe or in a
// file, and a pipe, terminal or socket that is full is waited out, not lost.
// An ending signal is never held up by that wait: one that comes while no
// ending is under way yet ends it and drops the rest of the line; once the
// sketch is ending, its lines are written whole. Levels outside 0-4 have no
// prefix. Never stops the process.
void ofWriteLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same line with the text written as it is, not as a format: every byte
// of it, NULs included.
void ofWriteLogText(int level, const std::string& text);

// Console attribute word: bits 0-2 foreground blue, green, red; bit 3 bright;
// bits 4-6 background blue, green, red; bit 7 bright background. Written as
// ANSI colours when standard output is a terminal, otherwise nothing.
void ofTintConsole(unsigned short attribute);
// Back to the terminal's own colours (attribute 7, light grey on black, on a
// console of that default).
void ofUntintConsole();

// ---- Time and display --------------------------------------------------------

// Suspends the thread for that many milliseconds; 0 or a negative count returns at once.
// It lasts that long even when a signal that ends the sketch arrives meanwhile.
void ofPauseMillis(int milliseconds);
// Vertical sync on (swap interval 1) or off (0) for the window's context, where
// a GLX swap-control extension is listed; otherwise silently nothing. Needs the
// window to be open. Mesa's vblank_mode environment variable overrides it.
void ofSetSwapSync(bool on);
