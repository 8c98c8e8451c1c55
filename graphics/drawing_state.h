#pragma once
// The drawing state every primitive reads: colour, fill mode, rectangle
// anchor, blending, outline smoothing, line width; the background and
// auto-clear; the drawing defaults and the pixel projection.
// All of it needs the window's GL context and the GLUT thread: opening the
// window applies the drawing defaults (ofApplyDrawingDefaults), so colour,
// background, blending, smoothing and line width set before it are lost
// (the first such call is named once on standard error). Set them in setup.

#include "../frame/language.h"

// A colour, each channel on the 0-255 scale.
class ofColor {
 public:
  ofColor() = default;
  ofColor(float red, float green, float blue, float alpha = 255.0f) : r(red), g(green), b(blue), a(alpha) {}
  virtual ~ofColor() = default;
  ofColor(const ofColor&) = default;
  ofColor& operator=(const ofColor&) = default;

  float r = 255.0f;
  float g = 255.0f;
  float b = 255.0f;
  float a = 255.0f;
};

// Polygon winding rules (the GLU tessellator's).
enum : int {
  OF_POLY_WINDING_ODD = 100130,
  OF_POLY_WINDING_NONZERO = 100131,
  OF_POLY_WINDING_POSITIVE = 100132,
  OF_POLY_WINDING_NEGATIVE = 100133,
  OF_POLY_WINDING_ABS_GEQ_TWO = 100134,
};

// The whole drawing style, as the setters last left it.
class ofStyle {
 public:
  ofStyle() = default;
  virtual ~ofStyle() = default;
  ofStyle(const ofStyle&) = default;
  ofStyle& operator=(const ofStyle&) = default;

  ofColor drawColor;                      // 0-255 per channel
  int windingRule = OF_POLY_WINDING_ODD;  // one of the OF_POLY_WINDING_* rules; see ofSetPolyMode
  int rectAnchor = 0;                     // OF_ANCHOR_CORNER or OF_ANCHOR_CENTER
  bool filled = true;                     // shapes filled (true) or outlined
  bool alphaMix = false;                  // alpha blending on
  bool smoothOutlines = false;            // outlines antialiased
  int circleSegments = 20;                // segments of circles and ellipses
  float strokeWidth = 1.0f;               // line width, pixels
};

enum : int {
  OF_ANCHOR_CORNER = 0,  // rectangle position is its first corner
  OF_ANCHOR_CENTER = 1,  // rectangle position is its centre
};

// Fill modes as the primitives read them.
constexpr float OF_SHAPE_FILLED = 1.0f;
constexpr float OF_SHAPE_OUTLINED = 2.0f;

// Drawing colour from 0-255 channels, each clamped to 0-255; opaque without
// alpha. Sets OpenGL's current colour and the style's drawColor.
void ofSetDrawColor(int r, int g, int b);
void ofSetDrawColor(int r, int g, int b, int a);
// 0xRRGGBB, opaque; bits 24-31 are ignored.
void ofSetDrawColorHex(int rgb);

void ofSetFilled();    // shapes are filled (never smoothed)
void ofSetOutlined();  // shapes are outlines
// OF_ANCHOR_CORNER or OF_ANCHOR_CENTER; any other value is ignored.
void ofSetRectAnchor(int anchor);
int ofGetRectAnchor();  // OF_ANCHOR_CORNER (the start value) or OF_ANCHOR_CENTER

// Blending with source alpha over one minus source alpha.
void ofEnableAlphaMix();
// Blending off; the blend function is left as it is.
void ofDisableAlphaMix();

// Antialiased outlines (a smoothed outline is blended even with alpha mixing
// off). Filled shapes are never smoothed. No OpenGL call here: the work is
// done around each outlined shape.
void ofSmoothOn();
void ofSmoothOff();

// Line width in pixels, passed to OpenGL as it is (OpenGL rejects 0 or less).
void ofSetStrokeWidth(float width);

// Background from 0-255 channels, stored as fractions without clamping.
// With auto-clear off the window is cleared to it at once.
void ofSetBackground(int r, int g, int b);
// The live background fractions r, g, b, a (0-1).
const float* ofGetBackgroundRgba();
// Off: frames are not cleared and drawing accumulates in the visible buffer.
// Takes effect at the next display pass; on is the start value.
void ofSetAutoClear(bool on);
bool ofGetAutoClear();

// Opens and closes the scope an outlined smoothed shape draws in: line
// smoothing and blending on, restored afterwards (the hint stays GL_NICEST).
void ofBeginOutlineSmoothing();
void ofEndOutlineSmoothing();

// Client state and drawing defaults once the window exists: vertex arrays on,
// smoothing and blending off, background grey 200, colour opaque white.
void ofApplyDrawingDefaults();
// Matrices for pixel coordinates: origin top-left, y downward, one unit one
// pixel on z = 0, for the current window size (a height below 1 counts as 1).
void ofApplyPixelProjection();
