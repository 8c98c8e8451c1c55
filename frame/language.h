#pragma once
// Included first by every public header: a compile in an older C++ fails
// with one line that says what to change, instead of template errors deep in
// the kit's headers.
//
// #error does not stop GCC or Clang: both read on, and the headers the kit
// includes (Poco 1.13's needs C++14) and the sketch's own code then add
// errors of their own below the kit's line. A header that cannot be found is
// fatal to both, so the line is the name of one.

#if defined(__cplusplus) && __cplusplus < 201703L
#include "easel needs C++17 or later: compile with -std=c++17"
#endif
