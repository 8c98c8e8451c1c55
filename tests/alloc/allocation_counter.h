#pragma once
// Counts heap allocations in the alloc test binary.
//
// operator new is counted wherever it is called from: after warm-up nothing
// in the process, Mesa included, calls it per frame, so any count is ours.
// malloc, calloc and realloc are counted only when called from code linked
// into this binary (the kit, the sketch, the tests): Mesa's driver mallocs a
// dozen times per swap, and that is not the kit's doing.

#include <cstdint>

namespace easel_test {

struct AllocationCounts {
  std::uint64_t news = 0;     // operator new calls, any caller
  std::uint64_t mallocs = 0;  // malloc/calloc/realloc calls from this binary's code
};

AllocationCounts allocationCounts();

// AddressSanitizer owns malloc: replacing it there would hand ASan memory it
// never allocated. Without it only operator new is counted.
bool countsMalloc();

}  // namespace easel_test
