#pragma once
// The thirteen core events and their argument records.
//
// Listener rules, kept by every ofEvent:
//  - listeners are called in the order they were registered;
//  - registering a listener that is already there moves it to the end;
//  - a listener added while the event is being notified is called from the
//    next notification on;
//  - a listener removed while the event is being notified is never called
//    again, not even later in that same notification, so a listener whose
//    object has just been destroyed is not reached.
// Notifying locks the event's own mutex only while the listener list is
// copied; a lock that cannot be taken throws Poco::SystemException
// ("cannot lock mutex") and calls nobody.

#include <Poco/Delegate.h>
#include <Poco/FIFOEvent.h>

struct ofEventArgs {};

struct ofKeyEventArgs {
  int key = 0;  // key code: 0-255 for character keys, GLUT special code | 256 for special keys
};

struct ofMouseEventArgs {
  int x = 0;       // window pixels from the left edge
  int y = 0;       // window pixels from the top edge, downward
  int button = 0;  // GLUT button number: 0 left, 1 middle, 2 right, 3/4 wheel
};

struct ofResizeEventArgs {
  int width = 0;   // new drawable width, pixels
  int height = 0;  // new drawable height, pixels
};

// Nothing in the kit produces audio; the record exists for applications.
struct ofAudioEventArgs {
  float* buffer = nullptr;  // interleaved samples
  int bufferSize = 0;       // frames in the buffer
  int channels = 0;         // samples per frame
};

// One event over an argument record: notify(sender, args) calls every
// listener with the sender (the kit passes null) and the record.
template <class ArgsT>
class ofEvent : public Poco::FIFOEvent<ArgsT> {
  using Base = Poco::FIFOEvent<ArgsT>;

 public:
  using Delegate = Poco::AbstractDelegate<ArgsT>;

  // Poco keeps a second copy of a delegate added twice; the kit's rule is
  // that registering again moves the listener to the end instead.
  void operator+=(const Delegate& listener) {
    Base::operator-=(listener);
    Base::operator+=(listener);
  }
  // Removing a listener that is not registered does nothing.
  void operator-=(const Delegate& listener) { Base::operator-=(listener); }
};

// Registers a member function as a listener: (sender, args) or (args) form.
template <class ArgsT, class ListenerT>
void ofAddListener(ofEvent<ArgsT>& event, ListenerT* listener,
                   void (ListenerT::*method)(const void*, ArgsT&)) {
  event += Poco::delegate(listener, method);
}
template <class ArgsT, class ListenerT>
void ofAddListener(ofEvent<ArgsT>& event, ListenerT* listener, void (ListenerT::*method)(ArgsT&)) {
  event += Poco::delegate(listener, method);
}
// Removes a listener added with the same object and method; it is not called
// again, not even later in a notification under way. Unknown listeners are ignored.
template <class ArgsT, class ListenerT>
void ofRemoveListener(ofEvent<ArgsT>& event, ListenerT* listener,
                      void (ListenerT::*method)(const void*, ArgsT&)) {
  event -= Poco::delegate(listener, method);
}
template <class ArgsT, class ListenerT>
void ofRemoveListener(ofEvent<ArgsT>& event, ListenerT* listener, void (ListenerT::*method)(ArgsT&)) {
  event -= Poco::delegate(listener, method);
}

// The set of core events, in the order they are built (destroyed in reverse).
struct ofCoreEventSet {
  ofEvent<ofEventArgs> setupEvent;         // once, after setup and the first update
  ofEvent<ofEventArgs> updateEvent;        // every frame, after the application's update
  ofEvent<ofEventArgs> drawEvent;          // every display pass, after the application's draw
  ofEvent<ofEventArgs> exitEvent;          // at process exit, after the application's exit
  ofEvent<ofResizeEventArgs> resizeEvent;  // after onResize
  ofEvent<ofKeyEventArgs> keyDownEvent;    // after onKeyDown
  ofEvent<ofKeyEventArgs> keyUpEvent;      // after onKeyUp
  ofEvent<ofMouseEventArgs> mouseMoveEvent;  // after onMouseMove; its button is always 0
  ofEvent<ofMouseEventArgs> mouseDragEvent;  // after onMouseDrag
  ofEvent<ofMouseEventArgs> mouseDownEvent;  // after onMouseDown
  ofEvent<ofMouseEventArgs> mouseUpEvent;    // after onMouseUpAt and onMouseUp
  ofEvent<ofAudioEventArgs> audioInEvent;    // never notified by the kit
  ofEvent<ofAudioEventArgs> audioOutEvent;   // never notified by the kit
};

// Built during static initialisation, before main; destroyed after the exit handler.
extern ofCoreEventSet ofCoreEvents;
