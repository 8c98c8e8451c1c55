#pragma once
// Key codes as the key handlers and keyDownEvent/keyUpEvent receive them.
// Character keys arrive as their 8-bit code, 0-255; special keys as GLUT's
// special code | OF_KEY_SPECIAL_BIT, so the two ranges never overlap.

#include "language.h"

// Special keys arrive as their GLUT code with this bit set.
constexpr int OF_KEY_SPECIAL_BIT = 256;

// Character keys that have no printable face.
constexpr int OF_KEY_BACKSPACE = 8;
constexpr int OF_KEY_TAB = 9;
constexpr int OF_KEY_RETURN = 13;
constexpr int OF_KEY_ESC = 27;  // also ends the sketch, after the handlers have seen it
constexpr int OF_KEY_DEL = 127;

// Function keys: F1 257 ... F12 268.
constexpr int OF_KEY_F1 = OF_KEY_SPECIAL_BIT | 1;
constexpr int OF_KEY_F2 = OF_KEY_SPECIAL_BIT | 2;
constexpr int OF_KEY_F3 = OF_KEY_SPECIAL_BIT | 3;
constexpr int OF_KEY_F4 = OF_KEY_SPECIAL_BIT | 4;
constexpr int OF_KEY_F5 = OF_KEY_SPECIAL_BIT | 5;
constexpr int OF_KEY_F6 = OF_KEY_SPECIAL_BIT | 6;
constexpr int OF_KEY_F7 = OF_KEY_SPECIAL_BIT | 7;
constexpr int OF_KEY_F8 = OF_KEY_SPECIAL_BIT | 8;
constexpr int OF_KEY_F9 = OF_KEY_SPECIAL_BIT | 9;
constexpr int OF_KEY_F10 = OF_KEY_SPECIAL_BIT | 10;
constexpr int OF_KEY_F11 = OF_KEY_SPECIAL_BIT | 11;
constexpr int OF_KEY_F12 = OF_KEY_SPECIAL_BIT | 12;

// Arrows and the navigation block.
constexpr int OF_KEY_LEFT = OF_KEY_SPECIAL_BIT | 100;       // 356
constexpr int OF_KEY_UP = OF_KEY_SPECIAL_BIT | 101;         // 357
constexpr int OF_KEY_RIGHT = OF_KEY_SPECIAL_BIT | 102;      // 358
constexpr int OF_KEY_DOWN = OF_KEY_SPECIAL_BIT | 103;       // 359
constexpr int OF_KEY_PAGE_UP = OF_KEY_SPECIAL_BIT | 104;    // 360
constexpr int OF_KEY_PAGE_DOWN = OF_KEY_SPECIAL_BIT | 105;  // 361
constexpr int OF_KEY_HOME = OF_KEY_SPECIAL_BIT | 106;       // 362
constexpr int OF_KEY_END = OF_KEY_SPECIAL_BIT | 107;        // 363
constexpr int OF_KEY_INSERT = OF_KEY_SPECIAL_BIT | 108;     // 364

// Keys freeglut reports beyond GLUT 3.7: lock and keypad keys, and each
// modifier on its own when it is pressed (with left and right told apart).
constexpr int OF_KEY_NUM_LOCK = OF_KEY_SPECIAL_BIT | 109;       // 365
constexpr int OF_KEY_KEYPAD_BEGIN = OF_KEY_SPECIAL_BIT | 110;   // 366, keypad 5 with Num Lock off
constexpr int OF_KEY_KEYPAD_DEL = OF_KEY_SPECIAL_BIT | 111;     // 367
constexpr int OF_KEY_LEFT_SHIFT = OF_KEY_SPECIAL_BIT | 112;     // 368
constexpr int OF_KEY_RIGHT_SHIFT = OF_KEY_SPECIAL_BIT | 113;    // 369
constexpr int OF_KEY_LEFT_CONTROL = OF_KEY_SPECIAL_BIT | 114;   // 370
constexpr int OF_KEY_RIGHT_CONTROL = OF_KEY_SPECIAL_BIT | 115;  // 371
constexpr int OF_KEY_LEFT_ALT = OF_KEY_SPECIAL_BIT | 116;       // 372
constexpr int OF_KEY_RIGHT_ALT = OF_KEY_SPECIAL_BIT | 117;      // 373
constexpr int OF_KEY_LEFT_SUPER = OF_KEY_SPECIAL_BIT | 118;     // 374
constexpr int OF_KEY_RIGHT_SUPER = OF_KEY_SPECIAL_BIT | 119;    // 375
