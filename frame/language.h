#pragma once
// Included first by every public header: a compile in an older C++ fails
// with one line that says what to change, instead of template errors deep in
// the kit's headers.

#if defined(__cplusplus) && __cplusplus < 201703L
#error "easel needs C++17 or later: compile with -std=c++17"
#endif
