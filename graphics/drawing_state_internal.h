#pragma once
// The drawing state's working values. Not installed: the library and its
// tests reach them here; sketches use the operations of drawing_state.h.

#include "frame/drawing_lost.h"
#include "graphics/drawing_state.h"

namespace easel {

// Drawing that the next frame clears before it is shown (made in setup,
// update or a handler) is said once, naming the first such call, as settings
// made before the window opens are. Inside draw it costs one question to the
// window module.
void noteLostDrawing(const char* operation);
inline void noteIfDrawingLost(const char* operation) {
  if (glut::nextPassClearsDrawing()) noteLostDrawing(operation);
}

// The drawing state, one per process. The active style is the only store of
// the style's values: what the primitives read are views of it, so no setter
// can leave the style captured and saved disagreeing with what is drawn.
struct DrawingState {
  ofStyle activeStyle;                                 // the current style, as ofCaptureStyle copies it
  float backgroundRgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // 0-1 scale, unclamped
  bool autoClear = true;

  // OF_SHAPE_FILLED exactly when the style is filled, else OF_SHAPE_OUTLINED.
  float fillMode() const { return activeStyle.filled ? OF_SHAPE_FILLED : OF_SHAPE_OUTLINED; }
  int rectAnchor() const { return activeStyle.rectAnchor; }  // OF_ANCHOR_CORNER or OF_ANCHOR_CENTER
  bool smoothOutlines() const { return activeStyle.smoothOutlines; }
};

DrawingState& drawingState();

// The two fields of the active style that the style module decides: the
// segment count of the circle table it built, and the winding rule it accepted.
inline void setActiveCircleSegments(int segments) { drawingState().activeStyle.circleSegments = segments; }
inline void setActiveWindingRule(int rule) { drawingState().activeStyle.windingRule = rule; }

}  // namespace easel

namespace easel {
// The drawing state as a fresh process has it right after its window opened:
// the drawing defaults, filled shapes, the corner anchor, line width 1, the
// odd winding rule, auto-clear on. Circle segments, saved styles and GL
// state set directly are left as they are. Needs the window's GL context;
// for a run that follows another in the same window (graphics/drawing_reset.cpp).
void resetDrawingState();
}  // namespace easel
