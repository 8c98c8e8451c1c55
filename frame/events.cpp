#include "frame/events.h"

#include <new>

namespace easel::detail {
namespace {

// CoreEventsInit objects alive. Constant-initialised, so it is 0 before any
// constructor runs; the dynamic loader runs constructors and destructors of
// static storage one at a time.
int initCount = 0;

}  // namespace

// The bytes of ofCoreEvents, under its linker name: storage with no
// constructor of its own, built and destroyed by CoreEventsInit alone (a
// definition of type ofCoreEventSet would be constructed again, over
// listeners already registered, when this file is initialised). This file
// reaches the set only through these bytes, never through the name
// ofCoreEvents.
alignas(ofCoreEventSet) unsigned char coreEventBytes[sizeof(ofCoreEventSet)] __asm__("ofCoreEvents");

CoreEventsInit::CoreEventsInit() {
  if (initCount++ == 0) new (coreEventBytes) ofCoreEventSet;
}

CoreEventsInit::~CoreEventsInit() {
  if (--initCount == 0) std::launder(reinterpret_cast<ofCoreEventSet*>(coreEventBytes))->~ofCoreEventSet();
}

}  // namespace easel::detail
