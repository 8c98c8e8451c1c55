#pragma once
// The rest of the drawing style: circle segments with their precomputed
// table, the polygon winding rule, and the style record as a whole.

#include "../frame/language.h"

#include "drawing_state.h"

constexpr int OF_MAX_CIRCLE_SEGMENTS = 1024;  // capacity of the circle table, in (cos, sin) pairs
constexpr int OF_MAX_SAVED_STYLES = 32;       // depth of the saved-style history

// Segments of circles and ellipses: clamped to at most 1024; 1 or fewer is
// ignored, and asking for the current count rebuilds nothing.
void ofSetCircleSegments(int segments);
// Builds the 22-segment table when no table has been built yet.
void ofEnsureCircleTable();
// One of the five OF_POLY_WINDING_* rules; anything else is ignored and
// logged as " error in ofSetPolyMode" at OF_ERROR.
void ofSetPolyMode(int rule);

// A copy of the current style.
ofStyle ofCaptureStyle();
// Applies every field through its setter: colour channels truncated toward
// zero to integers (127.9 gives 127), segments, line width, anchor, winding
// rule, fill, smoothing, blending. Values a setter rejects leave the previous ones.
// Channels outside 0-255 end where the colour clamp puts them, non-finite
// ones included: NaN and -infinity give 0, +infinity gives 255.
void ofApplyStyle(const ofStyle& style);
// Pushes the current style; beyond 32 saved styles the oldest is dropped.
void ofSaveStyle();
// Applies and drops the newest saved style; nothing when none is saved.
void ofRestoreStyle();
