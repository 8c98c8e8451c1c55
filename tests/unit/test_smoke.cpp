#include <gtest/gtest.h>

#include "easel.h"

// Without a window every forwarding query answers zero instead of crashing.
TEST(NoWindow, ForwardingQueriesReturnZero) {
  EXPECT_EQ(ofGetActiveWindow(), nullptr);
  EXPECT_EQ(ofGetFramesDrawn(), 0);
  EXPECT_EQ(ofGetFpsEstimate(), 0.0f);
  EXPECT_EQ(ofGetLastInterval(), 0.0);
  EXPECT_EQ(ofWindowWidth(), 0);
  EXPECT_EQ(ofWindowHeight(), 0);
  EXPECT_EQ(ofWindowLeft(), 0);
  EXPECT_EQ(ofDisplayWidth(), 0);
  EXPECT_EQ(ofGetScreenMode(), 0);
  ofSetCaption("ignored");
  ofSetTargetRate(60);
  ofFlipFullScreen();
  EXPECT_EQ(ofGetScreenMode(), 0);
}
