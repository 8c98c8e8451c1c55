// The core events declared the way code written against the kit's header may
// declare them itself, before the header and again after it: this file
// compiles only while the header declares that very object.
struct ofCoreEventSet;
extern ofCoreEventSet ofCoreEvents;

#include "easel.h"

extern ofCoreEventSet ofCoreEvents;

ofCoreEventSet* coreEventsAsDeclaredElsewhere() { return &ofCoreEvents; }
