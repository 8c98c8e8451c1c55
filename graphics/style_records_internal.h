#pragma once
// The style module's working values: the circle table, the winding rule and
// the saved styles. Not installed; sketches use style_records.h.

#include "graphics/style_records.h"

namespace easel {

struct StyleRecordsState {
  int windingRule = OF_POLY_WINDING_ODD;
  float circleTable[2 * OF_MAX_CIRCLE_SEGMENTS] = {};  // (cos, sin) pairs on the unit circle
  int circleTableSize = 0;                             // valid pairs
  bool circleTableReady = false;                       // a table has been built
  ofStyle savedStyles[OF_MAX_SAVED_STYLES];            // newest first
  int savedCount = 0;                                  // valid entries of savedStyles
};

StyleRecordsState& styleRecordsState();

}  // namespace easel
