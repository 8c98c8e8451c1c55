#pragma once
// What the frame reads of the clock beyond the public operations. Not installed.

#include <cstdint>

#include "frame/services.h"

namespace easel {
// The tick counter's reading, ms, at the last ofRestartClock (or at load).
std::uint32_t clockStartMillis();
}  // namespace easel
