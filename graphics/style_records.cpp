/*
 * Keeps the circle table and a bounded stack of saved styles, and moves whole styles in and out of
 * the drawing state. Capturing and saving copy the active style directly, while applying and
 * restoring go through the individual setters, so their range checks and table rebuilds still take
 * place. The table's size is also written to the active style, which keeps a captured segment
 * count in step with the table.
 */
#include "graphics/style_records_internal.h"

#include "graphics/drawing_state_internal.h"

#include <cmath>

#include "frame/services.h"

namespace {

easel::StyleRecordsState state;

constexpr double kTwoPi = 6.283185307179586;
// What circles are drawn with when no segment count was ever set.
constexpr int kDefaultCircleSegments = 22;

// With 4 segments the step is about 1.5708 and the pairs lie near (1, 0), (0, 1), (-1, 0) and (0,
// -1). The starting point is not repeated at the end, so a reader has to close the circle itself.
void buildCircleTable(int segments) {
  state.circleTableSize = segments;
  easel::setActiveCircleSegments(segments);
  const float step = static_cast<float>(kTwoPi / segments);
  // The angle is accumulated in floats, as the primitives that read the table expect.
  float angle = 0.0f;
  for (int i = 0; i < segments; ++i) {
    state.circleTable[2 * i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    state.circleTable[2 * i + 1] = static_cast<float>(std::sin(static_cast<double>(angle)));
    angle = angle + step;
  }
  state.circleTableReady = true;
}

int truncatedChannel(float value) {
  // Beyond 0-255 the colour setter clamps anyway; clamping first keeps the
  // float-to-int conversion defined for NaN and infinities.
  if (!(value > 0.0f)) return 0;
  if (value > 255.0f) return 255;
  return static_cast<int>(value);
}

}  // namespace

easel::StyleRecordsState& easel::styleRecordsState() { return state; }

void ofSetCircleSegments(int segments) {
  int count = segments;
  if (count > OF_MAX_CIRCLE_SEGMENTS - 1) count = OF_MAX_CIRCLE_SEGMENTS;
  if (count < 1) count = 1;
  if (count == 1 || count == state.circleTableSize) return;
  buildCircleTable(count);
}

// A count set earlier through ofSetCircleSegments has already marked the table ready, so the
// default does not replace it.
void ofEnsureCircleTable() {
  if (!state.circleTableReady && state.circleTableSize != kDefaultCircleSegments) {
    buildCircleTable(kDefaultCircleSegments);
  }
}

// The rules are tested as one range, so their constants must stay consecutive.
void ofSetPolyMode(int rule) {
  if (rule >= OF_POLY_WINDING_ODD && rule <= OF_POLY_WINDING_ABS_GEQ_TWO) {
    easel::setActiveWindingRule(rule);
  } else {
    ofWriteLog(OF_ERROR, " error in ofSetPolyMode");
  }
}

ofStyle ofCaptureStyle() { return easel::drawingState().activeStyle; }

void ofApplyStyle(const ofStyle& style) {
  ofSetDrawColor(truncatedChannel(style.drawColor.r), truncatedChannel(style.drawColor.g),
                 truncatedChannel(style.drawColor.b), truncatedChannel(style.drawColor.a));
  ofSetCircleSegments(style.circleSegments);
  ofSetStrokeWidth(style.strokeWidth);
  ofSetRectAnchor(style.rectAnchor);
  ofSetPolyMode(style.windingRule);
  if (style.filled) {
    ofSetFilled();
  } else {
    ofSetOutlined();
  }
  if (style.smoothOutlines) {
    ofSmoothOn();
  } else {
    ofSmoothOff();
  }
  if (style.alphaMix) {
    ofEnableAlphaMix();
  } else {
    ofDisableAlphaMix();
  }
}

void ofSaveStyle() {
  // With 32 saved, kept is 31: entries 0 to 30 move to 1 to 31, overwriting the oldest, and the
  // count returns to 32.
  const int kept = state.savedCount < OF_MAX_SAVED_STYLES ? state.savedCount : OF_MAX_SAVED_STYLES - 1;
  // Runs from the end downwards so that no entry is overwritten before it has been copied.
  for (int i = kept; i > 0; --i) state.savedStyles[i] = state.savedStyles[i - 1];
  state.savedStyles[0] = easel::drawingState().activeStyle;
  state.savedCount = kept + 1;
}

void ofRestoreStyle() {
  if (state.savedCount == 0) return;
  const ofStyle newest = state.savedStyles[0];
  ofApplyStyle(newest);
  for (int i = 0; i + 1 < state.savedCount; ++i) state.savedStyles[i] = state.savedStyles[i + 1];
  state.savedCount -= 1;
}
