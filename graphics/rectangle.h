#pragma once

#include "../frame/language.h"

// One axis-aligned rectangle in the current colour, in pixels of the pixel
// projection. With OF_ANCHOR_CORNER (x, y) is the first corner and w, h are
// added to it; with OF_ANCHOR_CENTER (x, y) is the centre. Negative or zero
// sizes are drawn as given, never swapped. Filled or outlined by the fill
// mode; an outline is smoothed when smoothing is on. One client-array draw,
// no allocation.
void ofDrawRect(float x, float y, float w, float h);
