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
