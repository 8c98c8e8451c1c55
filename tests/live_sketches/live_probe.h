#pragma once
// live_probe: the sketch the live runner's process tests swap in and out.
// Its code is the same at every load; what a new build would change comes
// from the plan file named by LIVE_PROBE_PLAN, read by each setup, one
// instruction a line:
//   background R G B   the background setup sets (default 30 30 30)
//   caption TEXT       the caption setup sets
//   mess               setup leaves the drawing state and the settings a
//                      fresh run starts with changed, every one of them
//   async              setup notifies audioInEvent asynchronously: this
//                      build's two listeners there, a quick one, then one
//                      that takes 1.5 s and says "probe COPY async done"
// Keys: 't' makes the next draw throw; 'c' sets the caption "probe caption";
// 'e' calls exit(3) from the key handler, 'w' from a thread of its own.
//
// Lines on standard error, COPY being the file this build was loaded from
// (the runner's own copy of it):
//   probe COPY found STATE   the drawing state and settings setup begins with
//   probe COPY setup frames F millis M kit FILE window W pointer X Y
//     F and M: the frame count and the clock as setup finds them; FILE: the
//     file that holds the kit's core events; W: 1 with an active window;
//     X and Y: mouseX and mouseY
//   probe COPY moved X Y         its onMouseMove
//   probe COPY heard KIND KEY    each of its keyDownEvent listeners, KIND
//                                naming the delegate's kind
//   probe COPY exit, probe COPY exitEvent, probe COPY destroyed
//                                its application's exit, its exitEvent
//                                listener, its destructor
#include <dlfcn.h>

#include <Poco/Expire.h>
#include <Poco/FunctionDelegate.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <easel/easel.h>

#include "support/app_output.h"

namespace live_probe {

using easel_test::line;

// The file this build of the code was loaded from.
inline std::string copyName() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&copyName), &info);
  return info.dli_fname != nullptr ? info.dli_fname : "?";
}

inline std::string fileOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "?";
}

inline void heardByFunction(const void*, ofKeyEventArgs& args) {
  line("probe ", copyName(), " heard function ", args.key);
}

// An asynchronous notification calls these two in turn: while the slow one
// runs, the notification still holds the quick one, done already.
inline void quickAudio(ofAudioEventArgs&) {}
inline void slowAudio(ofAudioEventArgs&) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  line("probe ", copyName(), " async done");
}

}  // namespace live_probe

class live_probeApp : public ofBaseApp {
 public:
  void setup() override {
    const ofStyle style = ofCaptureStyle();
    const float* background = ofGetBackgroundRgba();
    easel_test::line("probe ", live_probe::copyName(), " found colour ", int(style.drawColor.r), ",",
                     int(style.drawColor.g), ",", int(style.drawColor.b), ",", int(style.drawColor.a), " anchor ",
                     style.rectAnchor, " filled ", style.filled ? 1 : 0, " alpha ", style.alphaMix ? 1 : 0,
                     " smooth ", style.smoothOutlines ? 1 : 0, " width ", int(style.strokeWidth * 100), " segments ",
                     style.circleSegments, " winding ", style.windingRule, " background ", int(background[0] * 255),
                     ",", int(background[1] * 255), ",", int(background[2] * 255), " autoclear ",
                     ofGetAutoClear() ? 1 : 0, " threshold ", ofGetLogThreshold(), " repeat ",
                     ofGetKeyRepeat() ? 1 : 0);
    int r = 30, g = 30, b = 30;
    std::string caption;
    bool async = false;
    bool mess = false;
    if (const char* plan = std::getenv("LIVE_PROBE_PLAN")) {
      std::ifstream in(plan);
      std::string text;
      while (std::getline(in, text)) {
        std::istringstream words(text);
        std::string word;
        words >> word;
        if (word == "background") words >> r >> g >> b;
        if (word == "caption") std::getline(words >> std::ws, caption);
        if (word == "async") async = true;
        if (word == "mess") mess = true;
      }
    }
    if (mess) {
      ofSetDrawColor(10, 20, 30, 40);
      ofSetRectAnchor(OF_ANCHOR_CENTER);
      ofSetOutlined();
      ofEnableAlphaMix();
      ofSmoothOn();
      ofSetStrokeWidth(5.0f);
      ofSetCircleSegments(64);
      ofSetPolyMode(OF_POLY_WINDING_NONZERO);
      ofSaveStyle();
      ofSetAutoClear(false);
      ofSetLogThreshold(OF_VERBOSE);
      ofSetKeyRepeat(false);
    }
    ofSetBackground(r, g, b);
    if (!caption.empty()) ofSetCaption(caption);
    ofSetTargetRate(60);
    ofAddListener(ofCoreEvents.keyDownEvent, this, &live_probeApp::heardMember);
    ofAddListener(ofCoreEvents.keyDownEvent, this, &live_probeApp::heardConstMember);
    ofCoreEvents.keyDownEvent += Poco::delegate(&live_probe::heardByFunction);
    ofCoreEvents.keyDownEvent += Poco::Expire<ofKeyEventArgs>(Poco::delegate(this, &live_probeApp::heardExpiring), 600000);
    ofAddListener(ofCoreEvents.drawEvent, this, &live_probeApp::countDraw);
    ofAddListener(ofCoreEvents.exitEvent, this, &live_probeApp::heardExit);
    if (async) {
      ofCoreEvents.audioInEvent += Poco::delegate(&live_probe::quickAudio);
      ofCoreEvents.audioInEvent += Poco::delegate(&live_probe::slowAudio);
      static ofAudioEventArgs audio;
      ofCoreEvents.audioInEvent.notifyAsync(nullptr, audio);
    }
    easel_test::line("probe ", live_probe::copyName(), " setup frames ", ofGetFramesDrawn(), " millis ", ofMillisSinceStart(),
         " kit ", live_probe::fileOf(&ofCoreEvents), " window ", ofGetActiveWindow() != nullptr ? 1 : 0, " pointer ",
         mouseX, " ", mouseY);
  }

  void draw() override {
    if (throwNow) throw std::runtime_error("the probe was asked to throw");
    // A kit function nothing of the runner's own calls: the runner must hold
    // the whole kit for the module to find it.
    ofDrawRect(490.0f, 490.0f, 10.0f, 10.0f);
  }

  void onMouseMove(int x, int y) override { easel_test::line("probe ", live_probe::copyName(), " moved ", x, " ", y); }

  void onKeyDown(int key) override {
    if (key == 't') throwNow = true;
    if (key == 'c') ofSetCaption("probe caption");
    if (key == 'e') std::exit(3);
    if (key == 'w') std::thread([] { std::exit(3); }).detach();
  }

  void exit() override { easel_test::line("probe ", live_probe::copyName(), " exit"); }
  ~live_probeApp() override { easel_test::line("probe ", live_probe::copyName(), " destroyed"); }

 private:
  void heardMember(ofKeyEventArgs& args) { easel_test::line("probe ", live_probe::copyName(), " heard member ", args.key); }
  void heardConstMember(const ofKeyEventArgs& args) {
    easel_test::line("probe ", live_probe::copyName(), " heard const-member ", args.key);
  }
  void heardExpiring(const void*, ofKeyEventArgs& args) {
    easel_test::line("probe ", live_probe::copyName(), " heard expiring ", args.key);
  }
  void countDraw(ofEventArgs&) { ++drawsHeard; }
  void heardExit(ofEventArgs&) { easel_test::line("probe ", live_probe::copyName(), " exitEvent"); }

  bool throwNow = false;
  long drawsHeard = 0;
};
