#pragma once
// The thirteen core events, their argument records, and the event template.
//
// An ofEvent is a Poco::FIFOEvent over its argument record and adds no data
// to it: a function that takes a Poco::FIFOEvent<ArgsT>& or a
// Poco::AbstractEvent<...>& takes an ofEvent, and everything Poco's event
// offers works on it (+= and -= with any Poco delegate, add and remove with
// delegate handles, notify, notifyAsync, enable, disable, clear, empty).
//
// Listener rules:
//  - listeners are called in the order they were registered;
//  - a listener registered again, with ofAddListener or with the event's own
//    +=, is moved to the end, so it is called once; one ofRemoveListener or
//    -= removes it;
//  - Poco's own += is not virtual, so code that holds the event as a
//    Poco::FIFOEvent<ArgsT>& or Poco::AbstractEvent<...>& and registers
//    through that reference gets Poco's rule: a second copy (A, B, then A
//    again is called A B A), of which one removal takes one away; add, which
//    hands back a handle for the copy it adds, keeps a second copy too;
//  - a listener added while the event is being notified is called from the
//    next notification on;
//  - a listener removed while the event is being notified is never called
//    again, not even later in that same notification (Poco disables a removed
//    delegate at once, also in the copy of the list that a notification under
//    way holds), so a listener whose object has just been destroyed is not
//    reached;
//  - so registering again during a notification, which removes first, makes
//    a listener that has not yet been called miss the rest of it: with A, B,
//    C registered, A calling ofAddListener for B makes that notification call
//    A C and the next one A C B;
//  - removing a listener that is not registered does nothing; a listener is
//    the pair of object and method, so the same method of another object, or
//    another method of the same object, is another listener.
// Notifying locks the event's own mutex only while the listener list is
// copied, so listeners may add, remove and notify while they run. A lock that
// cannot be taken throws Poco::SystemException ("cannot lock mutex") and calls
// nobody. Notifying an event without listeners allocates nothing; with
// listeners, the copy of the list is one allocation.
//
// Listener objects may live at namespace scope, in any translation unit and
// in any object file, static archive or shared library: every file that
// includes this header builds the core events, if nobody has yet, before any
// object of static storage that it defines, and the last of them to be
// destroyed destroys the events (see CoreEventsInit below), so a listener may
// register in its constructor and remove itself in its destructor. A linker
// leaves out a file of a static archive that nothing refers to (link the
// archive whole), and one that links with --as-needed (Debian's and Ubuntu's
// default) leaves out a shared library the program uses nothing of.

#include "language.h"

#include <Poco/AbstractDelegate.h>
#include <Poco/Delegate.h>
#include <Poco/FIFOEvent.h>
#include <Poco/Mutex.h>

#include <type_traits>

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
// listener with the sender (the kit passes null) and the record itself.
template <class ArgsT>
class ofEvent : public Poco::FIFOEvent<ArgsT> {
 public:
  // Registers the listener, or moves it to the end if it is there already
  // (Poco's FIFOEvent would keep a second copy). Removing and appending
  // happen under one hold of the event's lock: a notification that begins
  // meanwhile on another thread never finds the listener gone.
  void operator+=(const Poco::AbstractDelegate<ArgsT>& listener) {
    Poco::FastMutex::ScopedLock lock(this->_mutex);
    this->_strategy.remove(listener);
    this->_strategy.add(listener);
  }
};

namespace easel::detail {

// A Poco delegate for a member function that takes the record as const ArgsT&,
// with the sender (WithSender) or without. Like Poco's own Delegate: equal to
// another of its kind for the same object and method, and disable() stops it
// for good, also in copies of the listener list that a notification holds.
template <class ListenerT, class ArgsT, bool WithSender>
class ConstArgsDelegate : public Poco::AbstractDelegate<ArgsT> {
 public:
  // Spelled without conditional_t, so that an older standard stops at the
  // kit's one line about C++17 instead of here.
  using Method = typename std::conditional<WithSender, void (ListenerT::*)(const void*, const ArgsT&),
                                            void (ListenerT::*)(const ArgsT&)>::type;

  ConstArgsDelegate(ListenerT* listener, Method method) : listener_(listener), method_(method) {}
  ConstArgsDelegate(const ConstArgsDelegate& other)
      : Poco::AbstractDelegate<ArgsT>(other), listener_(other.listener_), method_(other.method_) {}
  ConstArgsDelegate& operator=(const ConstArgsDelegate&) = delete;

  bool notify(const void* sender, ArgsT& args) override {
    // Held while the listener runs, as Poco's delegates do, so that disabling
    // from another thread waits for a call under way to finish.
    Poco::Mutex::ScopedLock lock(mutex_);
    if (listener_ == nullptr) return false;
    if constexpr (WithSender) {
      (listener_->*method_)(sender, args);
    } else {
      (listener_->*method_)(args);
    }
    return true;
  }
  bool equals(const Poco::AbstractDelegate<ArgsT>& other) const override {
    const auto* same = dynamic_cast<const ConstArgsDelegate*>(other.unwrap());
    return same != nullptr && same->listener_ == listener_ && same->method_ == method_;
  }
  Poco::AbstractDelegate<ArgsT>* clone() const override { return new ConstArgsDelegate(*this); }
  void disable() override {
    Poco::Mutex::ScopedLock lock(mutex_);
    listener_ = nullptr;
  }

 private:
  ListenerT* listener_;
  Method method_;
  Poco::Mutex mutex_;
};

}  // namespace easel::detail

// Registers a member function of `listener` as a listener of `event`, or moves
// it to the end if it is there already. The method takes the record, with or
// without the sender first, by reference or by const reference:
//   void onMove(const void* sender, ofMouseEventArgs& args);
//   void onMove(ofMouseEventArgs& args);
//   void onMove(const void* sender, const ofMouseEventArgs& args);
//   void onMove(const ofMouseEventArgs& args);
template <class ArgsT, class ListenerT>
void ofAddListener(ofEvent<ArgsT>& event, ListenerT* listener, void (ListenerT::*method)(const void*, ArgsT&)) {
  event += Poco::delegate(listener, method);
}
template <class ArgsT, class ListenerT>
void ofAddListener(ofEvent<ArgsT>& event, ListenerT* listener, void (ListenerT::*method)(ArgsT&)) {
  event += Poco::delegate(listener, method);
}
template <class ArgsT, class ListenerT>
void ofAddListener(ofEvent<ArgsT>& event, ListenerT* listener,
                   void (ListenerT::*method)(const void*, const ArgsT&)) {
  event += easel::detail::ConstArgsDelegate<ListenerT, ArgsT, true>(listener, method);
}
template <class ArgsT, class ListenerT>
void ofAddListener(ofEvent<ArgsT>& event, ListenerT* listener, void (ListenerT::*method)(const ArgsT&)) {
  event += easel::detail::ConstArgsDelegate<ListenerT, ArgsT, false>(listener, method);
}

// Removes the listener added with the same object and method; it is not
// called again, not even later in a notification under way. Unknown listeners
// are ignored.
template <class ArgsT, class ListenerT>
void ofRemoveListener(ofEvent<ArgsT>& event, ListenerT* listener, void (ListenerT::*method)(const void*, ArgsT&)) {
  event -= Poco::delegate(listener, method);
}
template <class ArgsT, class ListenerT>
void ofRemoveListener(ofEvent<ArgsT>& event, ListenerT* listener, void (ListenerT::*method)(ArgsT&)) {
  event -= Poco::delegate(listener, method);
}
template <class ArgsT, class ListenerT>
void ofRemoveListener(ofEvent<ArgsT>& event, ListenerT* listener,
                      void (ListenerT::*method)(const void*, const ArgsT&)) {
  event -= easel::detail::ConstArgsDelegate<ListenerT, ArgsT, true>(listener, method);
}
template <class ArgsT, class ListenerT>
void ofRemoveListener(ofEvent<ArgsT>& event, ListenerT* listener, void (ListenerT::*method)(const ArgsT&)) {
  event -= easel::detail::ConstArgsDelegate<ListenerT, ArgsT, false>(listener, method);
}

// The set of core events, in this order.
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

// The one set: built, each event enabled and without listeners, before any
// object of static storage defined after this header, and destroyed after
// all of them.
extern ofCoreEventSet ofCoreEvents;

namespace easel::detail {

// One of these in every translation unit that includes this header, declared
// here and so constructed before whatever the unit defines after it (and
// destroyed after it): the first one constructed builds ofCoreEvents, the
// last one destroyed destroys it, as <iostream> does for the standard
// streams. Its initialisation priority (101, the first a program may use)
// puts it also before every object of the same library or program whose own
// priority is 101 or later, whichever file defines it.
//
// Where this cannot hold: an object whose priority is below 101 (those are
// reserved for the implementation); and code in a file that does not include
// this header which reaches the core events, through another file, before
// any file of its own library or program that includes it is initialised:
// at priority 101 from a file linked earlier, or from a shared library none
// of whose files includes it, calling into the program before the program is
// initialised.
class CoreEventsInit {
 public:
  CoreEventsInit();
  ~CoreEventsInit();
  CoreEventsInit(const CoreEventsInit&) = delete;
  CoreEventsInit& operator=(const CoreEventsInit&) = delete;
};

#if defined(__GNUC__)
__attribute__((init_priority(101)))
#endif
static CoreEventsInit coreEventsInit;

}  // namespace easel::detail
