#pragma once
// What the frame reads of the clock beyond the public operations. Not installed.

#include <cstdint>

#include "frame/services.h"

namespace easel {
// The nanosecond clock's reading at the last ofRestartClock (or at load).
std::uint64_t clockStartNanos();
}  // namespace easel
