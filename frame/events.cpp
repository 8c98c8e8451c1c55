#include "frame/events.h"

// Both the set and the reference to it are constant-initialised: they are
// ready before any constructor of static storage runs, in whatever order the
// translation units (the sketch's, the kit's) are initialised. The compiler
// checks it: a dynamic initialiser in either is an error, not a silent
// change in start-up order.
#if defined(__cpp_constinit)
#define EASEL_CONSTINIT constinit
#elif defined(__clang__)
#define EASEL_CONSTINIT [[clang::require_constant_initialization]]
#elif defined(__GNUC__) && __GNUC__ >= 10
#define EASEL_CONSTINIT __constinit
#else
#define EASEL_CONSTINIT
#endif
// Where the compiler offers it, the storage's empty destructor is not even
// registered to run at exit.
#if defined(__clang__)
#define EASEL_NEVER_DESTROYED [[clang::no_destroy]]
#else
#define EASEL_NEVER_DESTROYED
#endif

namespace {

// Holds the set without ever destroying it: a union does not destroy its
// member, and the destructor here is empty, so listeners may still remove
// themselves from their own destructors during static destruction, whichever
// runs first. GCC still registers that empty destructor with __cxa_atexit
// from a start-up function of this file, which is all that function does.
union CoreEventStorage {
  constexpr CoreEventStorage() : events() {}
  ~CoreEventStorage() {}
  ofCoreEventSet events;
};

EASEL_NEVER_DESTROYED EASEL_CONSTINIT CoreEventStorage storage;

}  // namespace

EASEL_CONSTINIT ofCoreEventSet& ofCoreEvents = storage.events;
