#pragma once
// The drawing state's working values. Not installed: the library and its
// tests reach them here; sketches use the operations of drawing_state.h.

#include "graphics/drawing_state.h"

namespace easel {

// The drawing state's working values, one per process.
struct DrawingState {
  ofStyle activeStyle;               // mirror of the working values
  float fillMode = OF_SHAPE_FILLED;  // OF_SHAPE_FILLED or OF_SHAPE_OUTLINED
  int rectAnchor = OF_ANCHOR_CORNER;
  bool smoothOutlines = false;
  float backgroundRgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // 0-1 scale, unclamped
  bool autoClear = true;
};

DrawingState& drawingState();

}  // namespace easel

namespace easel {
// The drawing state as a fresh process has it right after its window opened:
// the drawing defaults, filled shapes, the corner anchor, line width 1, the
// odd winding rule, auto-clear on. Circle segments, saved styles and GL
// state set directly are left as they are. Needs the window's GL context;
// for a run that follows another in the same window (graphics/drawing_reset.cpp).
void resetDrawingState();
}  // namespace easel
