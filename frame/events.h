#pragma once
// The thirteen core events, their argument records, and the event template.
//
// Listener rules, kept by every ofEvent and by every listener form below:
//  - listeners are called in the order they were registered;
//  - registering a listener that is already there moves it to the end, so it
//    is called once (a Poco event keeps a second copy instead);
//  - a listener added while the event is being notified is called from the
//    next notification on;
//  - a listener removed while the event is being notified is never called
//    again, not even later in that same notification, so a listener whose
//    object has just been destroyed is not reached;
//  - destroying an event removes all its listeners the same way: one of them
//    may destroy the event it is called from, and no later one is reached;
//  - removing a listener that is not registered does nothing; a listener is
//    the pair of object and method, so the same method of another object, or
//    another method of the same object, is another listener.
// Notifying locks the event's own mutex only while the listener list is
// copied, so listeners may add, remove and notify while they run. A lock that
// cannot be taken throws Poco::SystemException ("cannot lock mutex") and calls
// nobody. An event that has never had a listener holds no mutex and no list:
// notifying it does nothing, allocates nothing and cannot throw.
//
// Listener objects may live at namespace scope, in any translation unit: the
// core events are usable before main and before any constructor of static
// storage runs (they are built at compile time), and they are never destroyed,
// so a listener may still remove itself from its destructor during static
// destruction, whatever the order of translation units.

#include <Poco/AbstractDelegate.h>
#include <Poco/Delegate.h>
#include <Poco/FIFOEvent.h>
#include <Poco/Mutex.h>

#include <atomic>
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
//
// Listeners are Poco delegates (Poco::delegate, or ofAddListener below). The
// event is not itself a Poco event: the Poco::FIFOEvent that holds its
// listeners is made on first registration, so that an event can be built at
// compile time and used before any constructor runs. It offers what a Poco
// event does for synchronous use; notifyAsync and delegate handles are not
// offered.
template <class ArgsT>
class ofEvent {
 public:
  using Delegate = Poco::AbstractDelegate<ArgsT>;

  constexpr ofEvent() noexcept : impl_(nullptr) {}
  // Leaves the event without a list: for an event of your own at namespace
  // scope, a listener in another file whose destructor runs after the
  // event's then finds nothing to remove rather than freed memory.
  ~ofEvent() { delete impl_.exchange(nullptr, std::memory_order_acq_rel); }
  ofEvent(const ofEvent&) = delete;
  ofEvent& operator=(const ofEvent&) = delete;

  void notify(const void* sender, ArgsT& args) {
    if (Impl* impl = impl_.load(std::memory_order_acquire)) impl->notify(sender, args);
  }
  void operator()(const void* sender, ArgsT& args) { notify(sender, args); }
  void operator()(ArgsT& args) { notify(nullptr, args); }

  // Registers the listener, or moves it to the end if it is already there.
  void operator+=(const Delegate& listener) { impl().reappend(listener); }
  // Removes the listener; one that is not registered is ignored.
  void operator-=(const Delegate& listener) {
    if (Impl* impl = impl_.load(std::memory_order_acquire)) *impl -= listener;
  }

  // A disabled event calls nobody; listeners can still be added and removed.
  void enable() {
    if (Impl* impl = impl_.load(std::memory_order_acquire)) impl->enable();
  }
  void disable() { impl().disable(); }
  bool isEnabled() const {
    const Impl* impl = impl_.load(std::memory_order_acquire);
    return impl == nullptr || impl->isEnabled();
  }

  // Removes every listener, as removing each one would.
  void clear() {
    if (Impl* impl = impl_.load(std::memory_order_acquire)) impl->clear();
  }
  bool empty() const {
    const Impl* impl = impl_.load(std::memory_order_acquire);
    return impl == nullptr || impl->empty();
  }
  bool hasDelegates() const { return !empty(); }

 private:
  class Impl : public Poco::FIFOEvent<ArgsT> {
   public:
    // Remove and add under one lock, so that no notification in between
    // sees the listener missing.
    void reappend(const Delegate& listener) {
      typename Poco::FastMutex::ScopedLock lock(this->_mutex);
      this->_strategy.remove(listener);
      this->_strategy.add(listener);
    }
    // Disables every delegate, so that a notification under way, which holds
    // its own copy of the list, reaches none of them any more. Nothing else
    // can use the event now, so no lock is needed (and none can fail).
    ~Impl() { this->_strategy.clear(); }
  };

  // The event's Poco event, made on first use; when two threads race to make
  // it, one wins and the other's is deleted unused.
  Impl& impl() {
    Impl* current = impl_.load(std::memory_order_acquire);
    if (current != nullptr) return *current;
    Impl* made = new Impl;
    if (impl_.compare_exchange_strong(current, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
      return *made;
    }
    delete made;
    return *current;
  }

  std::atomic<Impl*> impl_;
};

namespace easel::detail {

// A Poco delegate for a member function that takes the record as const ArgsT&,
// with the sender (WithSender) or without. Like Poco's own Delegate: equal to
// another of its kind for the same object and method, and disable() stops it
// for good, also in copies of the listener list that a notification holds.
template <class ListenerT, class ArgsT, bool WithSender>
class ConstArgsDelegate : public Poco::AbstractDelegate<ArgsT> {
 public:
  using Method = std::conditional_t<WithSender, void (ListenerT::*)(const void*, const ArgsT&),
                                    void (ListenerT::*)(const ArgsT&)>;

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

// The one set, enabled and without listeners from the start of the process
// (before any constructor runs) to its very end: it is never destroyed.
extern ofCoreEventSet& ofCoreEvents;
