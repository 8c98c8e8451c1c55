#pragma once
// Taking an old build's listeners off the core events before its code is
// unloaded: a listener left behind would be called into code that is no
// longer there. Not installed.

#include <string>
#include <vector>

namespace easel::live {

class Module;

// What a sweep found.
struct Sweep {
  int removed = 0;  // listeners of the module taken off the core events
  // The events (by name) of removed listeners that something else still
  // holds: an asynchronous notification under way (notifyAsync) keeps its
  // own copy of the list, and releases the listener, running its
  // destructor, when it is done. The module's code must then stay loaded.
  std::vector<std::string> stillHeld;
};

// Removes from each of the thirteen core events every listener that
// belongs to `module`: one whose delegate's class lies in it (for a
// delegate that wraps another, as Poco's Expire does, the wrapped one's
// class counts too), or that calls a function of it through one of Poco's
// FunctionDelegates. Removed listeners are never called again, as with
// ofRemoveListener. Listeners of other code (the kit's, the runner's, a
// later build's) stay, in their order. Called where no notification runs.
Sweep removeListenersOf(const Module& module);

}  // namespace easel::live
