/*
 * Holds the one drawing state of the process and passes parts of it on to OpenGL as the setters
 * run. Colour, blending and line width reach OpenGL at once and are recorded in the active style;
 * fill mode, anchor and smoothing are only stored, for a primitive to read when it draws.
 * ofApplyDrawingDefaults goes through the same setters once a context exists, and
 * ofApplyPixelProjection rebuilds both matrices from the window size.
 */
#include "graphics/drawing_state_internal.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>

#include "frame/app_runner.h"
#include "frame/glut_window_internal.h"

namespace {

easel::DrawingState state;

// 0-255 integer channel to a 0-1 fraction, clamped.
double fractionOf(int channel) {
  const double fraction = static_cast<double>(channel) / 255.0;
  if (fraction < 0.0) return 0.0;
  if (fraction >= 1.0) return 1.0;
  return fraction;
}

void setColor(int r, int g, int b, double alpha) {
  const double fr = fractionOf(r), fg = fractionOf(g), fb = fractionOf(b);
  glColor4f(static_cast<float>(fr), static_cast<float>(fg), static_cast<float>(fb), static_cast<float>(alpha));
  // Mirrors the clamped fractions, not the arguments, so the style matches what OpenGL was given:
  // channels 300, -5, 128 are stored as 255, 0, 128.
  ofColor& mirror = state.activeStyle.drawColor;
  mirror.r = static_cast<float>(fr * 255.0);
  mirror.g = static_cast<float>(fg * 255.0);
  mirror.b = static_cast<float>(fb * 255.0);
  mirror.a = static_cast<float>(alpha * 255.0);
}

// Opening the window applies the drawing defaults, so a setting made before
// it is lost; say so once, naming the first such call. The window module
// knows it has opened its window, however open was called (opening applies
// the defaults through these very setters); ofOpenWindow knows of a window
// of another kind.
void noteIfBeforeWindow(const char* operation) {
  static bool told = false;
  if (told || easel::glutWindowState().window.windowOpen || ofGetActiveWindow() != nullptr) return;
  told = true;
  std::fprintf(stderr,
               "easel: %s was called before the window opened; opening the window applies the drawing "
               "defaults (background, colour, blending, smoothing, line width), so such settings belong in "
               "setup\n",
               operation);
}

}  // namespace

void easel::noteLostDrawing(const char* operation) {
  // Separate from the flag in noteIfBeforeWindow, so each message can appear once.
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr,
               "easel: %s was called outside draw (in setup, update or an input handler), so what it drew is never "
               "shown: the next frame clears the window before showing it (with auto-clear off, the first three "
               "frames and the three after a resize do); drawing belongs in draw or a drawEvent listener\n",
               operation);
}

easel::DrawingState& easel::drawingState() { return state; }

void ofSetDrawColor(int r, int g, int b) {
  noteIfBeforeWindow("ofSetDrawColor");
  setColor(r, g, b, 1.0);
}

void ofSetDrawColor(int r, int g, int b, int a) {
  noteIfBeforeWindow("ofSetDrawColor");
  setColor(r, g, b, fractionOf(a));
}

void ofSetDrawColorHex(int rgb) {
  // Unsigned, so a value with the top bit set shifts in zeros; 0xFF8000 splits into 255, 128, 0.
  const unsigned bits = static_cast<unsigned>(rgb);
  ofSetDrawColor(static_cast<int>((bits >> 16) & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                 static_cast<int>(bits & 0xFFu));
}

void ofSetFilled() { state.activeStyle.filled = true; }

void ofSetOutlined() { state.activeStyle.filled = false; }

void ofSetRectAnchor(int anchor) {
  // ofDrawRect centres on anything that is not OF_ANCHOR_CORNER, so a stray value must not get in.
  if (anchor == OF_ANCHOR_CORNER || anchor == OF_ANCHOR_CENTER) state.activeStyle.rectAnchor = anchor;
}

int ofGetRectAnchor() { return state.rectAnchor(); }

void ofEnableAlphaMix() {
  noteIfBeforeWindow("ofEnableAlphaMix");
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  state.activeStyle.alphaMix = true;
}

void ofDisableAlphaMix() {
  noteIfBeforeWindow("ofDisableAlphaMix");
  glDisable(GL_BLEND);
  state.activeStyle.alphaMix = false;
}

void ofSmoothOn() {
  noteIfBeforeWindow("ofSmoothOn");
  state.activeStyle.smoothOutlines = true;
}

void ofSmoothOff() {
  noteIfBeforeWindow("ofSmoothOff");
  state.activeStyle.smoothOutlines = false;
}

void ofSetStrokeWidth(float width) {
  noteIfBeforeWindow("ofSetStrokeWidth");
  glLineWidth(width);
  state.activeStyle.strokeWidth = width;
}

void ofSetBackground(int r, int g, int b) {
  noteIfBeforeWindow("ofSetBackground");
  state.backgroundRgba[0] = static_cast<float>(static_cast<double>(r) / 255.0);
  state.backgroundRgba[1] = static_cast<float>(static_cast<double>(g) / 255.0);
  state.backgroundRgba[2] = static_cast<float>(static_cast<double>(b) / 255.0);
  state.backgroundRgba[3] = 1.0f;
  if (!state.autoClear) {
    // Nothing will clear for us in the display pass: show the colour now.
    glClearColor(state.backgroundRgba[0], state.backgroundRgba[1], state.backgroundRgba[2], state.backgroundRgba[3]);
    // Depth goes too, or with depth testing on, earlier shapes could hide what is drawn next.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

const float* ofGetBackgroundRgba() { return state.backgroundRgba; }

void ofSetAutoClear(bool on) { state.autoClear = on; }

bool ofGetAutoClear() { return state.autoClear; }

void ofBeginOutlineSmoothing() {
  // The colour-buffer group saves the blend function and the enable group the blend and
  // line-smooth switches, so the caller's alpha mixing survives. Each push needs its
  // ofEndOutlineSmoothing, because OpenGL's attribute stack is small.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ofEndOutlineSmoothing() { glPopAttrib(); }

void ofApplyDrawingDefaults() {
  // Primitives pass bare vertex arrays; another array left enabled would make glDrawArrays read
  // through its pointer as well.
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  ofSmoothOff();
  ofDisableAlphaMix();
  ofSetBackground(200, 200, 200);
  ofSetDrawColor(255, 255, 255, 255);
}

void ofApplyPixelProjection() {
  const int w = ofWindowWidth();
  int h = ofWindowHeight();
  // An empty (minimised) window would divide by zero and put the eye on the
  // drawing plane; treat it as one pixel high, as the viewport does.
  if (h < 1) h = 1;
  const float width = static_cast<float>(w);
  const float height = static_cast<float>(h);

  const float halfWidth = width * 0.5f;
  const float halfHeight = height * 0.5f;
  const float halfFov = 0.5235988f;  // 30 degrees: half of the 60-degree vertical field
  // The eye stands where a 60-degree field spans exactly the window height at z = 0, so one unit
  // is one pixel there. At 480 high that is 240 / 0.577, about 416, with the planes at about 42
  // and 4157.
  const float distance = halfHeight / std::tan(halfFov);
  const float nearPlane = distance / 10.0f;
  const float farPlane = distance * 10.0f;
  const float aspect = width / height;

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60.0, static_cast<double>(aspect), static_cast<double>(nearPlane), static_cast<double>(farPlane));

  // Left current on return, so later transforms move the drawing, not the projection.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(halfWidth, halfHeight, distance, halfWidth, halfHeight, 0.0, 0.0, 1.0, 0.0);

  // A vertex meets the translation first, then the flip, so y becomes h - y: at 480 high, 0 maps
  // to 480, the top edge. Swapping the two calls would give -y - h, below the view.
  glScalef(1.0f, -1.0f, 1.0f);
  glTranslatef(0.0f, -static_cast<float>(h), 0.0f);
}
