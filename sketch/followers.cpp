/*
 * Eases three points toward the mouse in update and paints a square at each in draw; the input
 * handlers stay empty, since update reads mouseX and mouseY itself.
 */
#include "sketch/followers.h"

followerTrio::followerTrio() : rateA(0.5f), rateB(0.1f), rateC(0.05f) {}

namespace {
// A weighted average of target and current position: at rate 0.5 a point at 100 with target 200
// goes to 150, then 175, while rate 0.1 takes it to 110 first.
void easePoint(ofPoint& point, float rate, float targetX, float targetY) {
  point.x = rate * targetX + (1.0f - rate) * point.x;
  point.y = rate * targetY + (1.0f - rate) * point.y;
}

// One square: three draws in the order blue, green, red, each 0 to 249.
void paintSquare(const ofPoint& point, int alpha) {
  // Separate statements fix the order of the draws, which C++ leaves open among function
  // arguments, so a given seed keeps giving the same colours.
  const int blue = static_cast<int>(ofRandomRange(0.0f, 250.0f));
  const int green = static_cast<int>(ofRandomRange(0.0f, 250.0f));
  const int red = static_cast<int>(ofRandomRange(0.0f, 250.0f));
  ofSetDrawColor(red, green, blue, alpha);
  ofDrawRect(point.x, point.y, 20.0f, 20.0f);
}
}  // namespace

void followerTrio::easeToward(float targetX, float targetY) {
  easePoint(pointA, rateA, targetX, targetY);
  easePoint(pointB, rateB, targetX, targetY);
  easePoint(pointC, rateC, targetX, targetY);
}

void followerTrio::paint() {
  ofSetFilled();
  ofSetRectAnchor(OF_ANCHOR_CENTER);
  paintSquare(pointA, 250);
  paintSquare(pointB, 150);
  paintSquare(pointC, 90);
}

void testApp::setup() {
  ofSetSwapSync(true);
  ofEnableAlphaMix();
  ofSetBackground(30, 30, 30);
  follower.pointA = ofPoint(100.0f, 50.0f);
}

void testApp::update() { follower.easeToward(static_cast<float>(mouseX), static_cast<float>(mouseY)); }

void testApp::draw() { follower.paint(); }

void testApp::onKeyDown(int) {}
void testApp::onKeyUp(int) {}
void testApp::onMouseMove(int, int) {}
void testApp::onMouseDrag(int, int, int) {}
void testApp::onMouseDown(int, int, int) {}
void testApp::onMouseUp() {}
