// The event template: a Poco event and everything that makes it one, the
// listener rules for every listener form, and the core event set: its
// layout, and listeners at namespace scope that register before main and
// remove themselves at the very end of static destruction.
#include <Poco/ActiveResult.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pthread.h>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "easel.h"

// ofCoreEvents as core_events_declared.cpp, which declares it itself, sees it.
ofCoreEventSet* coreEventsAsDeclaredElsewhere();

// ---- A lock that cannot be taken ----------------------------------------------
// The next `failingLocks` calls of pthread_mutex_lock on this thread fail as
// locking a destroyed mutex does (EINVAL); every other call goes on to the C
// library. Defined in the test program, this replaces the C library's entry
// for the whole process, including the copies of Poco's inline lock code in
// the kit; while failingLocks is 0 nothing changes.
namespace {
thread_local int failingLocks = 0;
using LockFunction = int (*)(pthread_mutex_t*);
std::atomic<LockFunction> libraryLock{nullptr};  // constant-initialised: usable before main
}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
  if (failingLocks > 0) {
    --failingLocks;
    return EINVAL;
  }
  LockFunction lock = libraryLock.load(std::memory_order_acquire);
  if (lock == nullptr) {
    // The C library takes its own internal locks in dlsym, never this entry.
    lock = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    libraryLock.store(lock, std::memory_order_release);
  }
  return lock(mutex);
}

namespace {

// ---- A listener at namespace scope ---------------------------------------------
// Constructed before every object of default priority in the program, the
// kit's included (priority 101 is the first a program may use), so it
// registers on a core event before main and before any of the kit's own
// initialisation, and it removes itself after all of them are destroyed. The
// core events, built at the same priority from the kit's header, come first.
class EarlyListener {
 public:
  EarlyListener() { ofAddListener(ofCoreEvents.audioInEvent, this, &EarlyListener::onAudioIn); }
  ~EarlyListener() {
    ofRemoveListener(ofCoreEvents.audioInEvent, this, &EarlyListener::onAudioIn);
    if (reportRemoval) {
      std::fprintf(stderr, "[removed, audioInEvent empty=%d]", ofCoreEvents.audioInEvent.empty() ? 1 : 0);
    }
  }
  void onAudioIn(ofAudioEventArgs& args) {
    ++calls;
    lastArgs = &args;
  }

  int calls = 0;
  ofAudioEventArgs* lastArgs = nullptr;
  bool reportRemoval = false;  // only in the one child process that checks it
};

__attribute__((init_priority(101))) EarlyListener earlyListener;

// ---- The listener forms ----------------------------------------------------------

// The four forms ofAddListener takes, and Poco's own += and -= with a
// Poco::delegate, which follow the same rules.
enum class Form { Args, SenderArgs, ConstArgs, SenderConstArgs, PocoOperators };

const char* formName(Form form) {
  switch (form) {
    case Form::Args: return "ArgsRef";
    case Form::SenderArgs: return "SenderAndArgsRef";
    case Form::ConstArgs: return "ConstArgsRef";
    case Form::SenderConstArgs: return "SenderAndConstArgsRef";
    case Form::PocoOperators: return "PocoOperators";
  }
  return "?";
}

bool withSender(Form form) {
  return form == Form::SenderArgs || form == Form::SenderConstArgs || form == Form::PocoOperators;
}

// A listener that writes its name into a shared journal each time one of its
// methods is called, and can run one action on its first call (to change the
// event while the event is being notified). It has one method per form.
class Ear {
 public:
  Ear(const char* name, std::vector<std::string>& journal) : name_(name), journal_(journal) {}

  void hear(ofMouseEventArgs& args) { heard(args); }
  void hearWithSender(const void* sender, ofMouseEventArgs& args) { heard(args, sender); }
  void hearConst(const ofMouseEventArgs& args) { heard(args); }
  void hearConstWithSender(const void* sender, const ofMouseEventArgs& args) { heard(args, sender); }
  // A second method of each form, journaled with a "2".
  void hear2(ofMouseEventArgs& args) { heard(args, nullptr, "2"); }
  void hearWithSender2(const void* sender, ofMouseEventArgs& args) { heard(args, sender, "2"); }
  void hearConst2(const ofMouseEventArgs& args) { heard(args, nullptr, "2"); }
  void hearConstWithSender2(const void* sender, const ofMouseEventArgs& args) { heard(args, sender, "2"); }

  std::function<void()> onFirstCall;
  const void* lastSender = nullptr;
  const ofMouseEventArgs* lastArgs = nullptr;

 private:
  void heard(const ofMouseEventArgs& args, const void* sender = nullptr, const char* method = "") {
    journal_.push_back(name_ + method);
    lastSender = sender;
    lastArgs = &args;
    if (!onFirstCall) return;
    auto action = std::move(onFirstCall);
    onFirstCall = nullptr;
    action();
  }
  std::string name_;
  std::vector<std::string>& journal_;
};

// Registers (or removes) the ear's first method of the form, or its second.
void addListener(ofEvent<ofMouseEventArgs>& event, Ear& ear, Form form, bool second = false) {
  switch (form) {
    case Form::Args: ofAddListener(event, &ear, second ? &Ear::hear2 : &Ear::hear); break;
    case Form::SenderArgs: ofAddListener(event, &ear, second ? &Ear::hearWithSender2 : &Ear::hearWithSender); break;
    case Form::ConstArgs: ofAddListener(event, &ear, second ? &Ear::hearConst2 : &Ear::hearConst); break;
    case Form::SenderConstArgs:
      ofAddListener(event, &ear, second ? &Ear::hearConstWithSender2 : &Ear::hearConstWithSender);
      break;
    case Form::PocoOperators: event += Poco::delegate(&ear, second ? &Ear::hearWithSender2 : &Ear::hearWithSender); break;
  }
}

void removeListener(ofEvent<ofMouseEventArgs>& event, Ear& ear, Form form, bool second = false) {
  switch (form) {
    case Form::Args: ofRemoveListener(event, &ear, second ? &Ear::hear2 : &Ear::hear); break;
    case Form::SenderArgs:
      ofRemoveListener(event, &ear, second ? &Ear::hearWithSender2 : &Ear::hearWithSender);
      break;
    case Form::ConstArgs: ofRemoveListener(event, &ear, second ? &Ear::hearConst2 : &Ear::hearConst); break;
    case Form::SenderConstArgs:
      ofRemoveListener(event, &ear, second ? &Ear::hearConstWithSender2 : &Ear::hearConstWithSender);
      break;
    case Form::PocoOperators: event -= Poco::delegate(&ear, second ? &Ear::hearWithSender2 : &Ear::hearWithSender); break;
  }
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

// Three listeners on one event, registered in the form of the test's parameter.
class EventRules : public ::testing::TestWithParam<Form> {
 public:
  void add(Ear& ear) { addListener(event, ear, GetParam()); }
  void remove(Ear& ear) { removeListener(event, ear, GetParam()); }

  // Notifies once and returns who was called, space-separated.
  std::string notify(const void* sender = nullptr) {
    journal.clear();
    event.notify(sender, args);
    return joined(journal);
  }

  std::vector<std::string> journal;
  ofMouseEventArgs args;
  ofEvent<ofMouseEventArgs> event;
  ofEvent<ofMouseEventArgs> other;
  Ear a{"A", journal};
  Ear b{"B", journal};
  Ear c{"C", journal};
};

INSTANTIATE_TEST_SUITE_P(Forms, EventRules,
                         ::testing::Values(Form::Args, Form::SenderArgs, Form::ConstArgs, Form::SenderConstArgs,
                                           Form::PocoOperators),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(formName(info.param)); });

TEST_P(EventRules, CalledInRegistrationOrderWithTheSameRecordAndSender) {
  add(b);
  add(c);
  add(a);
  b.onFirstCall = [this] { args.button = 9; };
  int marker = 0;
  EXPECT_EQ(notify(&marker), "B C A");
  EXPECT_EQ(b.lastArgs, &args);
  EXPECT_EQ(a.lastArgs, &args);
  EXPECT_EQ(args.button, 9) << "listeners receive the caller's record itself, not a copy";
  EXPECT_EQ(a.lastSender, withSender(GetParam()) ? &marker : nullptr);
  EXPECT_EQ(notify(), "B C A") << "the order holds for every notification";
  EXPECT_EQ(a.lastSender, nullptr);
}

TEST_P(EventRules, RegisteringAgainMovesToTheEndAndCallsOnce) {
  add(a);
  add(b);
  add(a);
  EXPECT_EQ(notify(), "B A");
  add(c);
  add(b);
  EXPECT_EQ(notify(), "A C B");
  add(b);
  EXPECT_EQ(notify(), "A C B") << "registering the last listener again changes nothing";
  remove(b);
  EXPECT_EQ(notify(), "A C") << "one removal removes a listener registered twice";
}

TEST_P(EventRules, RemovingIsByObjectAndMethod) {
  add(a);
  addListener(event, a, GetParam(), true);
  add(b);
  add(c);
  EXPECT_EQ(notify(), "A A2 B C") << "two methods of one object are two listeners";
  removeListener(event, a, GetParam(), true);
  EXPECT_EQ(notify(), "A B C") << "the other method of the same object stays";
  remove(b);
  EXPECT_EQ(notify(), "A C");
  remove(b);
  EXPECT_EQ(notify(), "A C") << "removing a listener that is not there";
  removeListener(event, a, GetParam() == Form::Args ? Form::ConstArgs : Form::Args);
  EXPECT_EQ(notify(), "A C") << "the same object with a method of another form";
  ofEvent<ofMouseEventArgs> unused;
  removeListener(unused, a, GetParam());
  EXPECT_EQ(notify(), "A C") << "removing from an event that never had a listener";
  remove(a);
  remove(c);
  EXPECT_EQ(notify(), "");
  EXPECT_TRUE(event.empty());
}

// Each row registers listeners and arms one of them with an action that runs
// inside the first notification.
struct DuringNotificationRow {
  const char* name;
  const char* registered;  // listeners in registration order
  char actor;              // whose first call runs the action
  std::function<void(EventRules&)> action;
  const char* first;   // called in the notification that made the change
  const char* second;  // called in the next one
};

TEST_P(EventRules, ChangesDuringANotification) {
  const DuringNotificationRow rows[] = {
      {"an added listener waits for the next notification", "AB", 'A', [](EventRules& t) { t.add(t.c); },
       "A B", "A B C"},
      {"a later listener removed is skipped at once and for good", "ABC", 'A',
       [](EventRules& t) { t.remove(t.b); }, "A C", "A C"},
      {"a listener removing itself finishes and is gone", "AB", 'A', [](EventRules& t) { t.remove(t.a); },
       "A B", "B"},
      {"an earlier listener removed after it ran", "AB", 'B', [](EventRules& t) { t.remove(t.a); }, "A B", "B"},
      {"an earlier listener registered again moves to the end next time", "ABC", 'B',
       [](EventRules& t) { t.add(t.a); }, "A B C", "B C A"},
      // Registering again removes first, and a removed listener is not called
      // again in the running notification: the moved listener misses it.
      {"a later listener registered again misses this notification", "ABC", 'A',
       [](EventRules& t) { t.add(t.b); }, "A C", "A C B"},
      {"removed and added back: not now, at the end next time", "ABC", 'A',
       [](EventRules& t) {
         t.remove(t.b);
         t.add(t.b);
       },
       "A C", "A C B"},
      {"all cleared: nobody later now, nobody next time", "ABC", 'A', [](EventRules& t) { t.event.clear(); },
       "A", ""},
  };
  auto ear = [this](char name) -> Ear& { return name == 'A' ? a : name == 'B' ? b : c; };
  for (const DuringNotificationRow& row : rows) {
    SCOPED_TRACE(row.name);
    event.clear();
    a.onFirstCall = b.onFirstCall = c.onFirstCall = nullptr;
    for (const char* n = row.registered; *n; ++n) add(ear(*n));
    ear(row.actor).onFirstCall = [this, &row] { row.action(*this); };
    EXPECT_EQ(notify(), row.first) << "in the notification that made the change";
    EXPECT_EQ(notify(), row.second) << "in the next notification";
  }
}

TEST_P(EventRules, ListenersMayNotifyWhileTheyRun) {
  // No lock is held while listeners run: a nested notification of the same
  // event or of another one neither deadlocks nor throws.
  add(a);
  add(b);
  addListener(other, c, GetParam());
  a.onFirstCall = [this] {
    event.notify(nullptr, args);
    other.notify(nullptr, args);
  };
  EXPECT_EQ(notify(), "A A B C B");
}

TEST_P(EventRules, ALockThatCannotBeTakenThrowsAndCallsNobody) {
  add(a);
  add(b);
  journal.clear();
  failingLocks = 1;
  try {
    event.notify(nullptr, args);
    ADD_FAILURE() << "no exception";
  } catch (const Poco::SystemException& e) {
    EXPECT_EQ(e.message(), "cannot lock mutex");
  }
  const int unusedFailures = failingLocks;
  failingLocks = 0;
  EXPECT_EQ(unusedFailures, 0) << "the event's own lock is the one that failed";
  EXPECT_EQ(joined(journal), "");
  EXPECT_EQ(notify(), "A B") << "the next notification, whose lock is taken";
}

// The notification runs from its own copy of the list, which keeps the
// listeners' delegates alive: the event itself may go (a sanitized build
// reports any use of it after that).
TEST_P(EventRules, DestroyingTheEventFromAListenerIsSafeAndTheNotificationGoesOn) {
  auto* owned = new ofEvent<ofMouseEventArgs>;
  addListener(*owned, a, GetParam());
  addListener(*owned, b, GetParam());
  a.onFirstCall = [owned] { delete owned; };
  owned->notify(nullptr, args);
  EXPECT_EQ(joined(journal), "A B");
}

TEST(EventForms, AllFourFormsOfOneObjectAreSeparateListeners) {
  std::vector<std::string> journal;
  Ear a{"A", journal};
  Ear b{"B", journal};
  ofEvent<ofMouseEventArgs> event;
  ofMouseEventArgs args;
  auto notify = [&] {
    journal.clear();
    event.notify(nullptr, args);
    return joined(journal);
  };
  const Form forms[] = {Form::Args, Form::SenderArgs, Form::ConstArgs, Form::SenderConstArgs};
  for (Form form : forms) addListener(event, a, form);
  addListener(event, b, Form::ConstArgs);
  EXPECT_EQ(notify(), "A A A A B");
  for (Form form : forms) {
    if (form == Form::ConstArgs) continue;
    SCOPED_TRACE(formName(form));
    removeListener(event, b, form);
    EXPECT_EQ(notify(), "A A A A B") << "B is registered in another form";
  }
  // Each removal takes exactly its own form away.
  removeListener(event, a, Form::SenderConstArgs);
  EXPECT_EQ(notify(), "A A A B");
  removeListener(event, a, Form::Args);
  EXPECT_EQ(notify(), "A A B");
  removeListener(event, b, Form::ConstArgs);
  EXPECT_EQ(notify(), "A A") << "same method, other object stays";
  removeListener(event, a, Form::ConstArgs);
  removeListener(event, a, Form::SenderArgs);
  EXPECT_EQ(notify(), "");
  EXPECT_TRUE(event.empty());
}

// ---- An ofEvent is a Poco event -------------------------------------------------

// An ofEvent is exactly a Poco::FIFOEvent over the same record: derived from
// it and adding no member.
template <class Event, class ArgsT>
constexpr bool isPocoEventOf = std::is_same_v<Event, ofEvent<ArgsT>> &&
                               std::is_base_of_v<Poco::FIFOEvent<ArgsT>, Event> &&
                               sizeof(Event) == sizeof(Poco::FIFOEvent<ArgsT>);

static_assert(isPocoEventOf<decltype(ofCoreEventSet::setupEvent), ofEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::updateEvent), ofEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::drawEvent), ofEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::exitEvent), ofEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::resizeEvent), ofResizeEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::keyDownEvent), ofKeyEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::keyUpEvent), ofKeyEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::mouseMoveEvent), ofMouseEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::mouseDragEvent), ofMouseEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::mouseDownEvent), ofMouseEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::mouseUpEvent), ofMouseEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::audioInEvent), ofAudioEventArgs>);
static_assert(isPocoEventOf<decltype(ofCoreEventSet::audioOutEvent), ofAudioEventArgs>);

// Code written for Poco events, taking them by their Poco types.
using KeyAbstractEvent =
    Poco::AbstractEvent<ofKeyEventArgs, Poco::FIFOStrategy<ofKeyEventArgs, Poco::AbstractDelegate<ofKeyEventArgs>>,
                        Poco::AbstractDelegate<ofKeyEventArgs>>;
void pressThroughAbstractEvent(KeyAbstractEvent& event, int key) {
  ofKeyEventArgs args;
  args.key = key;
  event.notify(nullptr, args);
}
void listenThroughFifoEvent(Poco::FIFOEvent<ofKeyEventArgs>& event, const Poco::AbstractDelegate<ofKeyEventArgs>& d) {
  event += d;
}

struct KeyRecorder {
  std::vector<int> keys;
  std::thread::id thread;
  void onKey(const void*, ofKeyEventArgs& args) {
    keys.push_back(args.key);
    thread = std::this_thread::get_id();
    args.key *= 2;
  }
};

TEST(EventIsAPocoEvent, PassedAsAPocoFifoEventOrAbstractEvent) {
  KeyRecorder recorder;
  listenThroughFifoEvent(ofCoreEvents.keyDownEvent, Poco::delegate(&recorder, &KeyRecorder::onKey));
  pressThroughAbstractEvent(ofCoreEvents.keyDownEvent, 65);
  pressThroughAbstractEvent(ofCoreEvents.keyUpEvent, 66);
  ofCoreEvents.keyDownEvent -= Poco::delegate(&recorder, &KeyRecorder::onKey);
  pressThroughAbstractEvent(ofCoreEvents.keyDownEvent, 67);
  EXPECT_EQ(recorder.keys, std::vector<int>{65});
  EXPECT_TRUE(ofCoreEvents.keyDownEvent.empty());
}

TEST(EventIsAPocoEvent, NotifyAsyncCallsTheListenersWithACopyOnAnotherThread) {
  KeyRecorder recorder;
  ofCoreEvents.keyUpEvent += Poco::delegate(&recorder, &KeyRecorder::onKey);
  ofKeyEventArgs key;
  key.key = 21;
  Poco::ActiveResult<ofKeyEventArgs> result = ofCoreEvents.keyUpEvent.notifyAsync(nullptr, key);
  const bool finished = result.tryWait(10000);
  ofCoreEvents.keyUpEvent -= Poco::delegate(&recorder, &KeyRecorder::onKey);
  ASSERT_TRUE(finished) << "no result within 10 s";
  ASSERT_FALSE(result.failed()) << result.error();
  EXPECT_EQ(recorder.keys, std::vector<int>{21});
  EXPECT_NE(recorder.thread, std::this_thread::get_id());
  EXPECT_EQ(result.data().key, 42) << "the result is the record as the listeners left it";
  EXPECT_EQ(key.key, 21) << "the caller's record is not touched";
}

TEST(EventIsAPocoEvent, DelegateHandlesRemoveExactlyTheirListener) {
  std::vector<std::string> journal;
  Ear a{"A", journal};
  Ear b{"B", journal};
  ofEvent<ofMouseEventArgs> event;
  ofMouseEventArgs args;
  const auto first = event.add(Poco::delegate(&a, &Ear::hear));
  event.add(Poco::delegate(&b, &Ear::hear));
  const auto second = event.add(Poco::delegate(&a, &Ear::hear));
  event.notify(nullptr, args);
  EXPECT_EQ(joined(journal), "A B A") << "add keeps a second copy, each with a handle of its own";
  journal.clear();
  event.remove(first);
  event.notify(nullptr, args);
  EXPECT_EQ(joined(journal), "B A") << "the handle names one copy: the first";
  journal.clear();
  event.remove(first);
  event.remove(second);
  event.notify(nullptr, args);
  EXPECT_EQ(joined(journal), "B") << "a handle already removed is ignored";
}

TEST(EventIsAPocoEvent, TheCoreEventsAreOneObjectDeclaredExtern) {
  EXPECT_EQ(coreEventsAsDeclaredElsewhere(), &ofCoreEvents);
}

// Poco's own operators beside the kit's: the event's += moves a listener
// that is already there to the end, as ofAddListener does; the Poco base
// reached by reference keeps Poco's +=, which adds a second copy; -= and
// ofRemoveListener take one copy away; a disabled event calls nobody but
// still takes listeners.
int staticCalls = 0;
void staticListener(const void*, ofKeyEventArgs& args) { staticCalls += args.key; }

TEST(EventIsAPocoEvent, PocoOperatorsBesideTheKitsListenerFunctions) {
  std::vector<std::string> journal;
  Ear a{"A", journal};
  Ear b{"B", journal};
  ofEvent<ofMouseEventArgs> event;
  ofMouseEventArgs args;
  EXPECT_TRUE(event.isEnabled());
  EXPECT_TRUE(event.empty());
  EXPECT_FALSE(event.hasDelegates());

  event += Poco::delegate(&a, &Ear::hear);
  event += Poco::delegate(&b, &Ear::hearWithSender);
  event += Poco::delegate(&a, &Ear::hear);
  EXPECT_TRUE(event.hasDelegates());
  int marker = 0;
  event(&marker, args);
  EXPECT_EQ(joined(journal), "B A") << "+= with a listener already there moves it to the end";
  EXPECT_EQ(b.lastSender, &marker);
  journal.clear();
  event(args);
  EXPECT_EQ(b.lastSender, nullptr);
  EXPECT_EQ(joined(journal), "B A");

  journal.clear();
  Poco::FIFOEvent<ofMouseEventArgs>& base = event;
  base += Poco::delegate(&b, &Ear::hearWithSender);
  event.notify(nullptr, args);
  EXPECT_EQ(joined(journal), "B A B") << "Poco's += through the base keeps a second copy";
  journal.clear();
  ofAddListener(event, &b, &Ear::hearWithSender);
  event.notify(nullptr, args);
  EXPECT_EQ(joined(journal), "A B B") << "ofAddListener moves the first copy to the end";
  journal.clear();
  ofRemoveListener(event, &b, &Ear::hearWithSender);
  event.notify(nullptr, args);
  EXPECT_EQ(joined(journal), "A B") << "one removal takes one copy";

  journal.clear();
  event.disable();
  EXPECT_FALSE(event.isEnabled());
  event.notify(nullptr, args);
  ofAddListener(event, &b, &Ear::hearConst);
  EXPECT_EQ(joined(journal), "") << "a disabled event calls nobody, and still takes listeners";
  event.enable();
  event.notify(nullptr, args);
  EXPECT_EQ(joined(journal), "A B B");

  journal.clear();
  event -= Poco::delegate(&a, &Ear::hear);
  event -= Poco::delegate(&b, &Ear::hearWithSender);
  event.notify(nullptr, args);
  EXPECT_EQ(joined(journal), "B");
  event.clear();
  EXPECT_TRUE(event.empty());

  ofKeyEventArgs key;
  key.key = 3;
  ofCoreEvents.keyUpEvent += Poco::delegate(&staticListener);
  ofCoreEvents.keyUpEvent.notify(nullptr, key);
  ofCoreEvents.keyUpEvent -= Poco::delegate(&staticListener);
  ofCoreEvents.keyUpEvent.notify(nullptr, key);
  EXPECT_EQ(staticCalls, 3);
  EXPECT_TRUE(ofCoreEvents.keyUpEvent.empty());
}

// A delegate that counts its live copies, to see what an event holds.
class CountedDelegate : public Poco::AbstractDelegate<ofMouseEventArgs> {
 public:
  explicit CountedDelegate(int& live) : live_(&live) { ++*live_; }
  CountedDelegate(const CountedDelegate& other) : Poco::AbstractDelegate<ofMouseEventArgs>(other), live_(other.live_) {
    ++*live_;
  }
  ~CountedDelegate() override { --*live_; }
  bool notify(const void*, ofMouseEventArgs&) override { return enabled_; }
  bool equals(const Poco::AbstractDelegate<ofMouseEventArgs>& other) const override {
    const auto* same = dynamic_cast<const CountedDelegate*>(other.unwrap());
    return same != nullptr && same->live_ == live_;
  }
  Poco::AbstractDelegate<ofMouseEventArgs>* clone() const override { return new CountedDelegate(*this); }
  void disable() override { enabled_ = false; }

 private:
  int* live_;
  bool enabled_ = true;
};

TEST(EventForms, AnEventOfYourOwnFreesItsListenersWhenDestroyed) {
  int live = 0;
  {
    ofEvent<ofMouseEventArgs> event;
    event += CountedDelegate(live);
    EXPECT_EQ(live, 1) << "the event holds its own copy";
    ofMouseEventArgs args;
    event.notify(nullptr, args);
    EXPECT_EQ(live, 1) << "a notification's copy of the list is gone with it";
  }
  EXPECT_EQ(live, 0);
  {
    // Members of an object of the application's, as events usually are.
    struct Button {
      ofEvent<ofMouseEventArgs> pressed;
      ofEvent<ofMouseEventArgs> released;
    };
    auto* button = new Button;
    button->pressed += CountedDelegate(live);
    button->released += CountedDelegate(live);
    EXPECT_EQ(live, 2);
    delete button;
  }
  EXPECT_EQ(live, 0);
}

// ---- The core event set ------------------------------------------------------

struct Member {
  const char* name;
  const char* begin;
  std::size_t size;
  bool enabled;
  bool empty;
  bool expectEmpty;
};

template <class ArgsT>
Member member(const char* name, ofEvent<ArgsT>& event, bool expectEmpty = true) {
  return {name, reinterpret_cast<const char*>(&event), sizeof event, event.isEnabled(), event.empty(), expectEmpty};
}

TEST(CoreEvents, ThirteenEventsInOrderEnabledAndEmpty) {
  ofCoreEventSet& e = ofCoreEvents;
  const Member members[] = {
      member("setupEvent", e.setupEvent),         member("updateEvent", e.updateEvent),
      member("drawEvent", e.drawEvent),           member("exitEvent", e.exitEvent),
      member("resizeEvent", e.resizeEvent),       member("keyDownEvent", e.keyDownEvent),
      member("keyUpEvent", e.keyUpEvent),         member("mouseMoveEvent", e.mouseMoveEvent),
      member("mouseDragEvent", e.mouseDragEvent), member("mouseDownEvent", e.mouseDownEvent),
      member("mouseUpEvent", e.mouseUpEvent),
      // Holds this file's namespace-scope listener.
      member("audioInEvent", e.audioInEvent, false),
      member("audioOutEvent", e.audioOutEvent),
  };
  // Members follow each other with nothing in between and nothing after, so
  // the set holds these thirteen and no others, in this order.
  const char* expectedBegin = reinterpret_cast<const char*>(&e);
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.begin, expectedBegin);
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.empty, m.expectEmpty);
    expectedBegin = m.begin + m.size;
  }
  EXPECT_EQ(expectedBegin, reinterpret_cast<const char*>(&e) + sizeof e);
}

TEST(CoreEvents, ReachListenersWithTheirOwnRecords) {
  struct Listener {
    int key = 0;
    int width = 0;
    int y = 0;
    void onKey(const ofKeyEventArgs& a) { key = a.key; }
    void onResize(const void*, const ofResizeEventArgs& a) { width = a.width; }
    void onDrag(ofMouseEventArgs& a) { y = a.y; }
  } listener;
  ofAddListener(ofCoreEvents.keyUpEvent, &listener, &Listener::onKey);
  ofAddListener(ofCoreEvents.resizeEvent, &listener, &Listener::onResize);
  ofAddListener(ofCoreEvents.mouseDragEvent, &listener, &Listener::onDrag);

  ofKeyEventArgs key;
  key.key = 357;
  ofCoreEvents.keyDownEvent.notify(nullptr, key);
  EXPECT_EQ(listener.key, 0) << "keyDownEvent is not keyUpEvent";
  ofCoreEvents.keyUpEvent.notify(nullptr, key);
  EXPECT_EQ(listener.key, 357);
  ofResizeEventArgs size;
  size.width = 800;
  size.height = 600;
  ofCoreEvents.resizeEvent.notify(nullptr, size);
  EXPECT_EQ(listener.width, 800);
  ofMouseEventArgs mouse;
  mouse.y = -4;
  ofCoreEvents.mouseMoveEvent.notify(nullptr, mouse);
  EXPECT_EQ(listener.y, 0);
  ofCoreEvents.mouseDragEvent.notify(nullptr, mouse);
  EXPECT_EQ(listener.y, -4);

  ofRemoveListener(ofCoreEvents.keyUpEvent, &listener, &Listener::onKey);
  ofRemoveListener(ofCoreEvents.resizeEvent, &listener, &Listener::onResize);
  ofRemoveListener(ofCoreEvents.mouseDragEvent, &listener, &Listener::onDrag);
  EXPECT_TRUE(ofCoreEvents.keyUpEvent.empty());
  EXPECT_TRUE(ofCoreEvents.resizeEvent.empty());
  EXPECT_TRUE(ofCoreEvents.mouseDragEvent.empty());
}

// Code that reaches a core event by its name and registers with Poco's
// operator, as Poco's own documentation shows: a listener registered again
// moves to the end.
struct UpdateEar {
  const char* name;
  std::vector<std::string>* journal;
  void onUpdate(const void*, ofEventArgs&) { journal->push_back(name); }
};

TEST(CoreEvents, PlusEqualsMovesAListenerRegisteredAgainToTheEnd) {
  std::vector<std::string> journal;
  UpdateEar l1{"L1", &journal}, l2{"L2", &journal}, l3{"L3", &journal};
  for (UpdateEar* ear : {&l1, &l2, &l3, &l1}) ofCoreEvents.updateEvent += Poco::delegate(ear, &UpdateEar::onUpdate);
  ofEventArgs args;
  ofCoreEvents.updateEvent.notify(nullptr, args);
  for (UpdateEar* ear : {&l1, &l2, &l3}) ofCoreEvents.updateEvent -= Poco::delegate(ear, &UpdateEar::onUpdate);
  EXPECT_EQ(joined(journal), "L2 L3 L1");
  EXPECT_TRUE(ofCoreEvents.updateEvent.empty()) << "one copy each, so one removal each empties it";
}

TEST(CoreEvents, AListenerRegisteredBeforeMainIsCalled) {
  ofAudioEventArgs audio;
  audio.bufferSize = 256;
  const int before = earlyListener.calls;
  ofCoreEvents.audioInEvent.notify(nullptr, audio);
  EXPECT_EQ(earlyListener.calls, before + 1);
  EXPECT_EQ(earlyListener.lastArgs, &audio);
  ofCoreEvents.audioOutEvent.notify(nullptr, audio);
  EXPECT_EQ(earlyListener.calls, before + 1) << "audioOutEvent is not audioInEvent";
}

// The listener's destructor runs after every other destructor of static
// storage in the program, the kit's included, and removes it from the core
// event it is on; the process still ends with the status it was given.
TEST(CoreEventsDeathTest, AListenerRemovesItselfAtTheEndOfStaticDestruction) {
  EXPECT_EXIT(
      {
        setvbuf(stderr, nullptr, _IONBF, 0);
        earlyListener.reportRemoval = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^\\[removed, audioInEvent empty=1\\]$");
}

}  // namespace
