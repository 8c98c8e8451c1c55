/*
 * Draws one rectangle by turning position, size and anchor into four corners and submitting them
 * as a triangle fan or a line loop, inside the smoothing scope when an outline is to be smoothed.
 */
#include "graphics/rectangle.h"

#include <GL/gl.h>

#include "graphics/drawing_state_internal.h"

namespace {
// Four (x, y) vertices; OpenGL reads them during the draw call, so one buffer
// serves every call.
float rectVertices[8];
}  // namespace

void ofDrawRect(float x, float y, float w, float h) {
  easel::noteIfDrawingLost("ofDrawRect");
  const easel::DrawingState& state = easel::drawingState();
  const bool smoothed = state.smoothOutlines() && state.fillMode() == OF_SHAPE_OUTLINED;
  if (smoothed) ofBeginOutlineSmoothing();

  float x1 = x, y1 = y, x2 = x + w, y2 = y + h;
  if (state.rectAnchor() != OF_ANCHOR_CORNER) {
    x1 = x - w * 0.5f;
    x2 = x + w * 0.5f;
    y1 = y - h * 0.5f;
    y2 = y + h * 0.5f;
  }
  // The corners go round the perimeter because fan and loop both join them in order; a zigzag
  // order would cross.
  rectVertices[0] = x1;
  rectVertices[1] = y1;
  rectVertices[2] = x2;
  rectVertices[3] = y1;
  rectVertices[4] = x2;
  rectVertices[5] = y2;
  rectVertices[6] = x1;
  rectVertices[7] = y2;

  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, rectVertices);
  glDrawArrays(state.fillMode() == OF_SHAPE_FILLED ? GL_TRIANGLE_FAN : GL_LINE_LOOP, 0, 4);

  if (smoothed) ofEndOutlineSmoothing();
}
