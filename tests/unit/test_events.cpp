// The event template's listener rules and the layout of the core event set.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "easel.h"

namespace {

// A listener that writes its name into a shared journal each time it is
// called, and can run one action on its first call (to change the event while
// the event is being notified).
class Ear {
 public:
  Ear(const char* name, std::vector<std::string>& journal) : name_(name), journal_(journal) {}

  void hear(ofMouseEventArgs& args) {
    journal_.push_back(name_);
    lastArgs = &args;
    runActionOnce();
  }
  void hearWithSender(const void* sender, ofMouseEventArgs& args) {
    journal_.push_back(name_ + (sender == nullptr ? "<null>" : "<sender>"));
    lastSender = sender;
    lastArgs = &args;
    runActionOnce();
  }

  std::function<void()> onFirstCall;
  const void* lastSender = nullptr;
  ofMouseEventArgs* lastArgs = nullptr;

 private:
  void runActionOnce() {
    if (!onFirstCall) return;
    auto action = std::move(onFirstCall);
    onFirstCall = nullptr;
    action();
  }
  std::string name_;
  std::vector<std::string>& journal_;
};

class EventRules : public ::testing::Test {
 public:
  void add(Ear& ear) { ofAddListener(event, &ear, &Ear::hear); }
  void remove(Ear& ear) { ofRemoveListener(event, &ear, &Ear::hear); }

  // Notifies once and returns who was called, space-separated.
  std::string notify(const void* sender = nullptr) {
    journal.clear();
    event.notify(sender, args);
    std::string out;
    for (const std::string& name : journal) out += (out.empty() ? "" : " ") + name;
    return out;
  }

  std::vector<std::string> journal;
  ofMouseEventArgs args;
  ofEvent<ofMouseEventArgs> event;
  ofEvent<ofMouseEventArgs> other;
  Ear a{"A", journal};
  Ear b{"B", journal};
  Ear c{"C", journal};
};

TEST_F(EventRules, CalledInRegistrationOrderWithTheSameRecord) {
  add(b);
  add(c);
  add(a);
  a.onFirstCall = [this] { args.button = 9; };
  EXPECT_EQ(notify(), "B C A");
  EXPECT_EQ(b.lastArgs, &args);
  EXPECT_EQ(a.lastArgs, &args);
  EXPECT_EQ(args.button, 9) << "listeners receive the caller's record itself, not a copy";
  EXPECT_EQ(notify(), "B C A") << "the order holds for every notification";
}

TEST_F(EventRules, RegisteringAgainMovesToTheEndAndCallsOnce) {
  add(a);
  add(b);
  add(a);
  EXPECT_EQ(notify(), "B A");
  add(c);
  add(b);
  EXPECT_EQ(notify(), "A C B");
  add(b);
  EXPECT_EQ(notify(), "A C B") << "registering the last listener again changes nothing";
}

// Each row registers listeners and arms one of them with an action that runs
// inside the first notification.
class DuringNotification : public EventRules {
 public:
  Ear& ear(char name) { return name == 'A' ? a : name == 'B' ? b : c; }
  void registerAll(const char* names) {
    for (const char* n = names; *n; ++n) add(ear(*n));
  }
  void arm(char who, std::function<void()> action) { ear(who).onFirstCall = std::move(action); }
  void reset() {
    remove(a);
    remove(b);
    remove(c);
    a.onFirstCall = b.onFirstCall = c.onFirstCall = nullptr;
  }
};

struct DuringNotificationRow {
  const char* name;
  const char* registered;  // listeners in registration order
  char actor;              // whose first call runs the action
  std::function<void(DuringNotification&)> action;
  const char* first;   // called in the notification that made the change
  const char* second;  // called in the next one
};

TEST_F(DuringNotification, ChangesTable) {
  const DuringNotificationRow rows[] = {
      {"an added listener waits for the next notification", "AB", 'A',
       [](DuringNotification& t) { t.add(t.c); }, "A B", "A B C"},
      {"a later listener removed is skipped at once and for good", "ABC", 'A',
       [](DuringNotification& t) { t.remove(t.b); }, "A C", "A C"},
      {"a listener removing itself finishes and is gone", "AB", 'A',
       [](DuringNotification& t) { t.remove(t.a); }, "A B", "B"},
      {"an earlier listener removed after it ran", "AB", 'B',
       [](DuringNotification& t) { t.remove(t.a); }, "A B", "B"},
      {"an earlier listener registered again moves to the end next time", "ABC", 'B',
       [](DuringNotification& t) { t.add(t.a); }, "A B C", "B C A"},
      // Registering again removes first, and a removed listener is not called
      // again in the running notification: the moved listener misses it.
      {"a later listener registered again misses this notification", "ABC", 'A',
       [](DuringNotification& t) { t.add(t.b); }, "A C", "A C B"},
      {"removed and added back: not now, at the end next time", "ABC", 'A',
       [](DuringNotification& t) {
         t.remove(t.b);
         t.add(t.b);
       },
       "A C", "A C B"},
  };
  for (const DuringNotificationRow& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    registerAll(row.registered);
    arm(row.actor, [this, &row] { row.action(*this); });
    EXPECT_EQ(notify(), row.first) << "in the notification that made the change";
    EXPECT_EQ(notify(), row.second) << "in the next notification";
  }
}

TEST_F(EventRules, ListenersMayNotifyWhileTheyRun) {
  // No lock is held while listeners run: a nested notification of the same
  // event or of another one neither deadlocks nor throws.
  add(a);
  add(b);
  ofAddListener(other, &c, &Ear::hear);
  a.onFirstCall = [this] {
    event.notify(nullptr, args);
    other.notify(nullptr, args);
  };
  EXPECT_EQ(notify(), "A A B C B");
}

TEST_F(EventRules, BothMemberFormsAreSeparateListeners) {
  ofAddListener(event, &a, &Ear::hear);
  ofAddListener(event, &a, &Ear::hearWithSender);
  ofAddListener(event, &b, &Ear::hear);
  int marker = 0;
  EXPECT_EQ(notify(&marker), "A A<sender> B");
  EXPECT_EQ(a.lastSender, &marker);
  EXPECT_EQ(notify(), "A A<null> B");

  ofRemoveListener(event, &a, &Ear::hear);
  EXPECT_EQ(notify(), "A<null> B") << "removing one form leaves the other";
  ofRemoveListener(event, &a, &Ear::hearWithSender);
  EXPECT_EQ(notify(), "B") << "same method, other object stays";
  ofRemoveListener(event, &b, &Ear::hearWithSender);
  EXPECT_EQ(notify(), "B") << "removing a form never registered changes nothing";
  ofRemoveListener(event, &b, &Ear::hear);
  EXPECT_EQ(notify(), "");
}

TEST_F(EventRules, NothingIsCalledWithoutListenersOrWhenDisabled) {
  EXPECT_EQ(notify(), "");
  ofAddListener(other, &a, &Ear::hear);
  EXPECT_EQ(notify(), "") << "a listener of another event";
  add(b);
  event.disable();
  EXPECT_EQ(notify(), "");
  event.enable();
  EXPECT_EQ(notify(), "B");
  remove(b);
  EXPECT_EQ(notify(), "");
  EXPECT_TRUE(event.empty());
}

// ---- The core event set ------------------------------------------------------

static_assert(std::is_same_v<decltype(ofCoreEventSet::setupEvent), ofEvent<ofEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::updateEvent), ofEvent<ofEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::drawEvent), ofEvent<ofEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::exitEvent), ofEvent<ofEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::resizeEvent), ofEvent<ofResizeEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::keyDownEvent), ofEvent<ofKeyEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::keyUpEvent), ofEvent<ofKeyEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::mouseMoveEvent), ofEvent<ofMouseEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::mouseDragEvent), ofEvent<ofMouseEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::mouseDownEvent), ofEvent<ofMouseEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::mouseUpEvent), ofEvent<ofMouseEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::audioInEvent), ofEvent<ofAudioEventArgs>>);
static_assert(std::is_same_v<decltype(ofCoreEventSet::audioOutEvent), ofEvent<ofAudioEventArgs>>);
static_assert(std::is_base_of_v<Poco::FIFOEvent<ofMouseEventArgs>, ofEvent<ofMouseEventArgs>>);

struct Member {
  const char* name;
  const char* begin;
  std::size_t size;
  bool enabled;
  bool empty;
};

template <class ArgsT>
Member member(const char* name, ofEvent<ArgsT>& event) {
  return {name, reinterpret_cast<const char*>(&event), sizeof event, event.isEnabled(), event.empty()};
}

TEST(CoreEvents, ThirteenEventsInOrderEnabledAndEmpty) {
  ofCoreEventSet& e = ofCoreEvents;
  const Member members[] = {
      member("setupEvent", e.setupEvent),         member("updateEvent", e.updateEvent),
      member("drawEvent", e.drawEvent),           member("exitEvent", e.exitEvent),
      member("resizeEvent", e.resizeEvent),       member("keyDownEvent", e.keyDownEvent),
      member("keyUpEvent", e.keyUpEvent),         member("mouseMoveEvent", e.mouseMoveEvent),
      member("mouseDragEvent", e.mouseDragEvent), member("mouseDownEvent", e.mouseDownEvent),
      member("mouseUpEvent", e.mouseUpEvent),     member("audioInEvent", e.audioInEvent),
      member("audioOutEvent", e.audioOutEvent),
  };
  // Members follow each other with nothing in between and nothing after, so
  // the set holds these thirteen and no others; declaration order is
  // construction order (and the reverse is destruction order).
  const char* expectedBegin = reinterpret_cast<const char*>(&e);
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.begin, expectedBegin);
    EXPECT_TRUE(m.enabled);
    EXPECT_TRUE(m.empty);
    expectedBegin = m.begin + m.size;
  }
  EXPECT_EQ(expectedBegin, reinterpret_cast<const char*>(&e) + sizeof e);
}

TEST(CoreEvents, ReachListenersWithTheirOwnRecords) {
  struct Listener {
    int key = 0;
    int width = 0;
    int y = 0;
    void onKey(ofKeyEventArgs& a) { key = a.key; }
    void onResize(ofResizeEventArgs& a) { width = a.width; }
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
}

}  // namespace
