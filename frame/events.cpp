#include "frame/events.h"

ofCoreEventSet ofCoreEvents;
