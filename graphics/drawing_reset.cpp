// Giving the drawing state back for a new run in the same window.
#include "graphics/drawing_state_internal.h"

#include "graphics/style_records.h"

void easel::resetDrawingState() {
  // Auto-clear first, as a fresh process has it: the defaults' background
  // then clears nothing at once.
  ofSetAutoClear(true);
  ofApplyDrawingDefaults();
  ofSetFilled();
  ofSetRectAnchor(OF_ANCHOR_CORNER);
  ofSetStrokeWidth(1.0f);
  ofSetPolyMode(OF_POLY_WINDING_ODD);
}
