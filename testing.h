#pragma once
// Testing a sketch: run its application in a real window one frame at a
// time, feed it input, read its picture back. Include after (or instead of)
// easel.h, from GoogleTest or from a plain main; link easel::testing
// (pkg-config: easel-testing).

#include "frame/language.h"

#include "easel.h"
#include "harness/sketch_harness.h"
