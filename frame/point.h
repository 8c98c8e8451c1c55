#pragma once

#include "language.h"

// A point or size in pixels; z is 0 unless a caller sets it.
class ofPoint {
 public:
  ofPoint() = default;
  ofPoint(float xValue, float yValue, float zValue = 0.0f) : x(xValue), y(yValue), z(zValue) {}
  virtual ~ofPoint() = default;
  ofPoint(const ofPoint&) = default;
  ofPoint& operator=(const ofPoint&) = default;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
