#include "live/listeners.h"

#include <Poco/FunctionDelegate.h>

#include <typeinfo>

#include "frame/events.h"
#include "live/module.h"

namespace easel::live {
namespace {

template <class ArgsT>
using Delegate = Poco::AbstractDelegate<ArgsT>;
template <class ArgsT>
using Strategy = Poco::FIFOStrategy<ArgsT, Delegate<ArgsT>>;

// Poco keeps an event's listener list and its lock protected. A pointer to
// a protected member, formed inside a derived class, may be applied to any
// object of the base: these classes exist only to form them.
template <class ArgsT>
struct EventParts : ofEvent<ArgsT> {
  static Strategy<ArgsT>& strategy(ofEvent<ArgsT>& event) { return event.*(&EventParts::_strategy); }
  static Poco::FastMutex& mutex(ofEvent<ArgsT>& event) { return event.*(&EventParts::_mutex); }
};
template <class ArgsT>
struct StrategyParts : Strategy<ArgsT> {
  static typename Strategy<ArgsT>::Delegates& delegates(Strategy<ArgsT>& strategy) {
    return strategy.*(&StrategyParts::_delegates);
  }
};
template <class ArgsT, bool withSender, bool senderIsConst>
struct FunctionParts : Poco::FunctionDelegate<ArgsT, withSender, senderIsConst> {
  using Base = Poco::FunctionDelegate<ArgsT, withSender, senderIsConst>;
  // The function the delegate calls, if `delegate` is one of these.
  static const void* function(const Delegate<ArgsT>& delegate) {
    const auto* mine = dynamic_cast<const Base*>(&delegate);
    return mine == nullptr ? nullptr : reinterpret_cast<const void*>(mine->*(&FunctionParts::_function));
  }
};

template <class ArgsT>
const void* calledFunction(const Delegate<ArgsT>& delegate) {
  if (const void* f = FunctionParts<ArgsT, true, true>::function(delegate)) return f;
  if (const void* f = FunctionParts<ArgsT, true, false>::function(delegate)) return f;
  if (const void* f = FunctionParts<ArgsT, false, true>::function(delegate)) return f;
  return FunctionParts<ArgsT, false, false>::function(delegate);
}

// The delegate's class is the module's: its type information is defined
// there (a class the module declares, or a template instantiated for one).
template <class ArgsT>
bool belongsTo(const Delegate<ArgsT>& delegate, const Module& module) {
  const Delegate<ArgsT>* wrapped = delegate.unwrap();
  if (module.contains(&typeid(delegate))) return true;
  if (wrapped != nullptr && wrapped != &delegate && module.contains(&typeid(*wrapped))) return true;
  const Delegate<ArgsT>& called = wrapped != nullptr ? *wrapped : delegate;
  const void* function = calledFunction(called);
  return function != nullptr && module.contains(function);
}

template <class ArgsT>
void sweep(ofEvent<ArgsT>& event, const char* name, const Module& module, Sweep& found) {
  typename Strategy<ArgsT>::Delegates listeners;
  {
    Poco::FastMutex::ScopedLock lock(EventParts<ArgsT>::mutex(event));
    listeners = StrategyParts<ArgsT>::delegates(EventParts<ArgsT>::strategy(event));
  }
  for (auto& listener : listeners) {
    if (!belongsTo(*listener, module)) continue;
    // By handle, not by equality: a delegate whose equals does not know
    // itself goes all the same. Removing disables it, so that a
    // notification under way does not reach it either.
    event.remove(listener.get());
    ++found.removed;
    // This copy and nothing else: the event let go of it.
    if (listener.referenceCount() > 1) found.stillHeld.emplace_back(name);
  }
}

}  // namespace

Sweep removeListenersOf(const Module& module) {
  Sweep found;
  ofCoreEventSet& events = ofCoreEvents;
  sweep(events.setupEvent, "setupEvent", module, found);
  sweep(events.updateEvent, "updateEvent", module, found);
  sweep(events.drawEvent, "drawEvent", module, found);
  sweep(events.exitEvent, "exitEvent", module, found);
  sweep(events.resizeEvent, "resizeEvent", module, found);
  sweep(events.keyDownEvent, "keyDownEvent", module, found);
  sweep(events.keyUpEvent, "keyUpEvent", module, found);
  sweep(events.mouseMoveEvent, "mouseMoveEvent", module, found);
  sweep(events.mouseDragEvent, "mouseDragEvent", module, found);
  sweep(events.mouseDownEvent, "mouseDownEvent", module, found);
  sweep(events.mouseUpEvent, "mouseUpEvent", module, found);
  sweep(events.audioInEvent, "audioInEvent", module, found);
  sweep(events.audioOutEvent, "audioOutEvent", module, found);
  return found;
}

}  // namespace easel::live
