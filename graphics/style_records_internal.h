#pragma once
// The style module's working values: the circle table and the saved styles.
// The winding rule and the segment count as the style reports them live in
// the drawing state's active style. Not installed; sketches use
// style_records.h.

#include "graphics/style_records.h"

namespace easel {

struct StyleRecordsState {
  float circleTable[2 * OF_MAX_CIRCLE_SEGMENTS] = {};  // (cos, sin) pairs on the unit circle
  int circleTableSize = 0;                             // valid pairs
  bool circleTableReady = false;                       // a table has been built
  ofStyle savedStyles[OF_MAX_SAVED_STYLES];            // newest first
  int savedCount = 0;                                  // valid entries of savedStyles
};

StyleRecordsState& styleRecordsState();

}  // namespace easel
