#pragma once

#include "easel.h"

// Three points that chase a target, each covering a fixed fraction of its
// remaining distance per frame.
struct followerTrio {
  followerTrio();

  // Moves every point the fraction of its rate toward (targetX, targetY).
  void easeToward(float targetX, float targetY);
  // Draws each point as a 20 by 20 centred square in a fresh random colour.
  void paint();

  ofPoint pointA;  // the fastest follower
  ofPoint pointB;  // the middle follower
  ofPoint pointC;  // the slowest follower
  float rateA;     // fraction of the distance pointA covers per frame
  float rateB;
  float rateC;
};

class testApp : public ofBaseApp {
 public:
  void setup() override;
  void update() override;
  void draw() override;

  void onKeyDown(int key) override;
  void onKeyUp(int key) override;
  void onMouseMove(int x, int y) override;
  void onMouseDrag(int x, int y, int button) override;
  void onMouseDown(int x, int y, int button) override;
  void onMouseUp() override;

  followerTrio follower;
};
