// Events: persistent calls and run-time listeners.
#include "engine/event.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/templates/component_registry.h"
#include "support/test_player.h"
#include "test_components.h"

using namespace engine;
using namespace tmpl_test;

namespace {

using Lines = std::vector<std::string>;

// Every test starts with a Widget on an object named 'T' and an empty journal. The Widget's
// methods and the tests' own listeners write to that shared journal, so its lines show what ran
// and in which order.
class EventTest : public testsupport::PlayerTest {
 protected:
  EventTest() {
    RegisterTestComponents();
    Journal().clear();
    target = SceneObject::Create("T")->AddComponent<Widget>();
    // Cleared a second time because creating the Widget writes its own waking lines, which would
    // otherwise precede the lines a test expects.
    Journal().clear();
  }
  // Not owned here: the component lives with its object 'T'.
  Widget* target;
};

TEST_F(EventTest, PersistentCallsRunBeforeRunTimeListeners) {
  Event<> e;
  // Added before the persistent call, so the expected order can't come from the order of adding.
  e.AddListener([] { Journal().push_back("run-time"); });
  ASSERT_TRUE(AddPersistentListener(e, target, "Ping"));
  EXPECT_EQ(e.TemplateListenerCount(), 1);
  EXPECT_EQ(e.TemplateListenerTarget(0), target);
  EXPECT_EQ(e.TemplateListenerMethod(0), "Ping");
  // An index past the end gives null.
  EXPECT_EQ(e.TemplateListenerTarget(1), nullptr);
  e.Invoke();
  EXPECT_EQ(Journal(), (Lines{"Ping T", "run-time"}));
}

TEST_F(EventTest, RemovingListeners) {
  Event<int> e;
  int a = 0, b = 0;
  auto idA = e.AddListener([&](int v) { a += v; });
  e.AddListener([&](int v) { b += v; });
  // The last argument makes the call dynamic: SetCount receives whatever Invoke is given instead
  // of a stored constant, so Invoke(2) sets count to 2.
  ASSERT_TRUE(AddPersistentListener(e, target, "SetCount", {}, true));
  // An empty function is not added and yields id 0, the value that stands for no listener.
  EXPECT_EQ(e.AddListener({}), 0u);

  e.RemoveListener(idA);
  e.RemoveListener(12345);  // unknown: nothing
  e.Invoke(2);
  // The listener on a was removed before the first Invoke, so a stays 0 while b and count both
  // become 2.
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(target->count, 2);

  e.RemoveAllListeners();  // run-time ones only
  e.Invoke(3);
  // b keeps its 2 because its listener is gone, while the persistent call still takes the new
  // value 3.
  EXPECT_EQ(b, 2);
  EXPECT_EQ(target->count, 3);
  // The two counts are separate: this one covers persistent calls, the next one run-time
  // listeners.
  EXPECT_EQ(e.TemplateListenerCount(), 1);
  EXPECT_EQ(e.listenerCount(), 0);
}

// A popup of many labels removes as many listeners: each removal takes its
// own, whatever the order, and the rest still run in the order added.
TEST_F(EventTest, RemovingManyListenersOneByOne) {
  // Large enough that walking or shifting the whole list on each removal would add up to billions
  // of steps.
  constexpr int kCount = 100000;
  Event<> e;
  std::vector<Event<>::ListenerId> ids;
  std::vector<int> called;
  for (int i = 0; i < kCount; ++i) ids.push_back(e.AddListener([&called, i] { called.push_back(i); }));
  for (int i = 0; i < kCount; i += 2) e.RemoveListener(ids[static_cast<size_t>(i)]);  // the even ones, in order
  EXPECT_EQ(e.listenerCount(), kCount / 2);
  // Starts at 99999 and steps by 4 down to 3, taking the indexes that leave 3 when divided by 4.
  // After the even ones that is another 25000, and 1, 5, 9 and so on up to 99997 remain.
  for (int i = kCount - 1; i >= 0; i -= 4) e.RemoveListener(ids[static_cast<size_t>(i)]);  // from the end
  e.RemoveListener(ids[0]);                                                                // again: nothing
  // 100000 - 50000 - 25000 = 25000; the repeated removal of ids[0] must not lower the count.
  EXPECT_EQ(e.listenerCount(), kCount / 4);
  e.Invoke();
  ASSERT_EQ(called.size(), static_cast<size_t>(kCount / 4));
  // The k-th survivor is index 4k + 1: called[0] is 1, called[1] is 5 and called[24999] is 99997.
  // This checks the order as well as the selection.
  for (size_t k = 0; k < called.size(); ++k) EXPECT_EQ(called[k], static_cast<int>(4 * k + 1));
  // Added after many removals and before the rest go, so a new listener has to get an id and a
  // place of its own that the removals below don't touch.
  const Event<>::ListenerId later = e.AddListener([&called] { called.push_back(-1); });
  for (int i = 1; i < kCount; i += 4) e.RemoveListener(ids[static_cast<size_t>(i)]);
  EXPECT_EQ(e.listenerCount(), 1);
  called.clear();
  e.Invoke();
  // The one listener left pushes -1, a value none of the numbered ones can push.
  EXPECT_EQ(called, std::vector<int>{-1});
  e.RemoveListener(later);
  EXPECT_EQ(e.listenerCount(), 0);
}

TEST_F(EventTest, ThrowingListenerIsLoggedAndTheOthersRun) {
  Event<> e;
  // The failing call comes first, so Ping and all run-time listeners have to run after an
  // exception has already been thrown.
  ASSERT_TRUE(AddPersistentListener(e, target, "Fail"));
  ASSERT_TRUE(AddPersistentListener(e, target, "Ping"));
  e.AddListener([] { throw std::runtime_error("boom"); });
  // Not derived from std::exception, so there is no what() to log and the text falls back to
  // 'unknown exception'.
  e.AddListener([] { throw 42; });
  e.AddListener([] { Journal().push_back("last"); });
  LogCapture log;
  e.Invoke();
  EXPECT_EQ(Journal(), (Lines{"Ping T", "last"}));
  // A failing persistent call is reported with its component, method and object; a run-time
  // listener is only a function, so its message has no name to give.
  EXPECT_EQ(log.texts(),
            (Lines{"Exception in Widget.Fail on 'T': widget failed", "Exception in an event listener: boom",
                   "Exception in an event listener: unknown exception"}));
}

TEST_F(EventTest, ListenersChangingTheListWhileItRuns) {
  Event<> e;
  Lines calls;
  // The lambdas capture these by reference and read them when they run, by which time the ids have
  // been assigned. The 0 they start with names no listener.
  Event<>::ListenerId second = 0, third = 0;
  e.AddListener([&] {
    calls.push_back("first");
    e.RemoveListener(second);                          // not yet run: skipped
    e.AddListener([&] { calls.push_back("added"); });  // runs from the next Invoke on
  });
  second = e.AddListener([&] { calls.push_back("second"); });
  third = e.AddListener([&] {
    calls.push_back("third");
    // The listener removes itself from inside its own call, so its function has to stay alive
    // until that call returns.
    e.RemoveListener(third);  // itself
  });
  e.Invoke();
  EXPECT_EQ(calls, (Lines{"first", "third"}));
  calls.clear();
  e.Invoke();
  // The first listener runs again: removing second does nothing now, and one more 'added' listener
  // joins for a later Invoke. So 'added' appears once here, not twice.
  EXPECT_EQ(calls, (Lines{"first", "added"}));
}

TEST_F(EventTest, RemoveAllWhileRunningAndReentrantInvoke) {
  Event<int> e;
  Lines calls;
  e.AddListener([&](int depth) {
    calls.push_back("a" + std::to_string(depth));
    // Only the outer call, with depth 0, nests, so the recursion ends at depth 1.
    if (depth == 0) e.Invoke(1);
  });
  e.AddListener([&](int depth) {
    calls.push_back("b" + std::to_string(depth));
    if (depth == 1) e.RemoveAllListeners();
  });
  // Invoke(0) runs a0, which starts Invoke(1): a1, then b1, which removes everything. Back in the
  // outer call the second listener is gone, so b0 never runs.
  e.Invoke(0);
  EXPECT_EQ(calls, (Lines{"a0", "a1", "b1"}));  // b0 was removed inside the nested call
  EXPECT_EQ(e.listenerCount(), 0);
}

TEST_F(EventTest, ListenerDestroyingTheEventsOwner) {
  SceneObject* owner = SceneObject::Create("Owner");
  auto* w = owner->AddComponent<Widget>();
  bool after = false;
  // Destroys the Widget and with it the very event being invoked, so Invoke can't rely on the
  // event object once a listener has returned.
  w->onClick.AddListener([&] { Object::DestroyImmediate(owner); });
  w->onClick.AddListener([&] { after = true; });
  w->onClick.Invoke();  // the event itself is freed midway
  // Unlike removing a listener, destroying the event during a call doesn't cancel those still to
  // come.
  EXPECT_TRUE(after);
}

TEST_F(EventTest, GoneTargetsAreSkipped) {
  Event<> e;
  SceneObject* other = SceneObject::Create("Other");
  ASSERT_TRUE(AddPersistentListener(e, other->AddComponent<Widget>(), "Ping"));
  ASSERT_TRUE(AddPersistentListener(e, target, "Ping"));
  Object::DestroyImmediate(other);
  // Drops the waking and destruction lines of the other object, leaving only what Invoke writes.
  Journal().clear();
  e.Invoke();
  EXPECT_EQ(Journal(), (Lines{"Ping T"}));
  // The entry keeps its place with a null target; had it been dropped, index 0 would now be the
  // second call's target.
  EXPECT_EQ(e.TemplateListenerTarget(0), nullptr);
}

TEST_F(EventTest, ObjectAndConstantArguments) {
  Event<> e;
  SceneObject* aim = SceneObject::Create("Aim");
  // Constants are stored with the call and passed at Invoke, as Event<> has no argument of its
  // own. The calls cover an object reference, a bool, a float, a target that is a SceneObject and
  // not a component, and a method without an argument.
  ASSERT_TRUE(AddPersistentListener(e, target, "Aim", FieldValue::Of(Ref<Object>(aim))));
  ASSERT_TRUE(AddPersistentListener(e, target, "SetFlag", FieldValue::Of(true)));
  ASSERT_TRUE(AddPersistentListener(e, target, "SetSpeed", FieldValue::Of(1.5f)));
  ASSERT_TRUE(AddPersistentListener(e, target->sceneObject(), "SetActive", FieldValue::Of(false)));
  ASSERT_TRUE(AddPersistentListener(e, target, "Reset"));
  // A value other than 0, so that Reset has something to change. It must take effect although the
  // same Invoke deactivates the object.
  target->count = 9;
  e.Invoke();
  EXPECT_EQ(target->count, 0);
  EXPECT_EQ(target->target.Get(), aim);
  EXPECT_TRUE(target->flag);
  EXPECT_FLOAT_EQ(target->speed, 1.5f);
  EXPECT_FALSE(target->sceneObject()->activeSelf());
}

// One refused connection: wire attempts it on the fixture's Widget and returns the result, and
// message is the exact text expected in the error string.
struct WiringCase {
  const char* label;
  std::function<bool(Widget*, std::string*)> wire;
  const char* message;
};

class WiringErrorTest : public EventTest, public ::testing::WithParamInterface<WiringCase> {};

TEST_P(WiringErrorTest, RefusesWithAReason) {
  std::string error;
  EXPECT_FALSE(GetParam().wire(target, &error));
  EXPECT_EQ(error, GetParam().message);
}

// Each case wires a fresh event of its own. Event<> and Event<std::string> are both used because
// the dynamic checks depend on the argument type the event passes.
INSTANTIATE_TEST_SUITE_P(
    Errors, WiringErrorTest,
    ::testing::Values(WiringCase{"NoTarget",
                                 [](Widget*, std::string* e) {
                                   Event<> ev;
                                   return AddPersistentListener(ev, nullptr, "Ping", {}, false, e);
                                 },
                                 "the listener has no target"},
                      WiringCase{"UnregisteredType",
                                 [](Widget* w, std::string* e) {
                                   Event<> ev;
                                   // The type is refused before the method is looked up: the
                                   // message speaks of the type and not of a missing 'Ping'.
                                   return AddPersistentListener(ev, w->sceneObject()->AddComponent<Unregistered>(),
                                                                "Ping", {}, false, e);
                                 },
                                 "the target's type 'Unregistered' is not registered"},
                      WiringCase{"UnknownMethod",
                                 [](Widget* w, std::string* e) {
                                   Event<> ev;
                                   return AddPersistentListener(ev, w, "Pong", {}, false, e);
                                 },
                                 "'Widget' has no method 'Pong'"},
                      WiringCase{"WrongConstant",
                                 [](Widget* w, std::string* e) {
                                   Event<> ev;
                                   // An int is not converted to bool, not even silently.
                                   return AddPersistentListener(ev, w, "SetFlag", FieldValue::Of(3), false, e);
                                 },
                                 "method 'Widget.SetFlag' takes bool, not int"},
                      WiringCase{"WrongObjectType",
                                 [](Widget* w, std::string* e) {
                                   Event<> ev;
                                   // The reference is declared as Object, so the check has to look
                                   // at the kind of object it really points to.
                                   return AddPersistentListener(ev, w, "Aim", FieldValue::Of(Ref<Object>(w)), false, e);
                                 },
                                 "method 'Widget.Aim' takes a SceneObject, not a Widget"},
                      WiringCase{"DynamicWithoutEventArgument",
                                 [](Widget* w, std::string* e) {
                                   Event<> ev;
                                   return AddPersistentListener(ev, w, "SetCount", {}, true, e);
                                 },
                                 "the event passes no argument to 'SetCount'"},
                      WiringCase{"DynamicOfTheWrongKind",
                                 [](Widget* w, std::string* e) {
                                   Event<std::string> ev;
                                   return AddPersistentListener(ev, w, "SetCount", {}, true, e);
                                 },
                                 "method 'Widget.SetCount' takes int, but the event passes string"}),
    [](const ::testing::TestParamInfo<WiringCase>& info) { return std::string(info.param.label); });

TEST_F(EventTest, CopiesKeepListenersAndMovesEmptyTheSource) {
  Event<int> e;
  int hits = 0;
  // hits is captured by reference, so the original and its copies all raise the same counter.
  auto id = e.AddListener([&](int) { ++hits; });
  ASSERT_TRUE(AddPersistentListener(e, target, "SetCount", {}, true));
  Event<int> copy = e;
  copy.Invoke(5);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(target->count, 5);
  // Takes the listener out of the copy only: Invoke(6) on the copy leaves hits at 1, while
  // Invoke(7) on the original raises it to 2.
  copy.RemoveListener(id);  // ids name the same listener in the copy
  copy.Invoke(6);
  EXPECT_EQ(hits, 1);
  e.Invoke(7);
  EXPECT_EQ(hits, 2);

  Event<int> moved = std::move(e);
  EXPECT_EQ(e.listenerCount(), 0);  // NOLINT: moved-from events are empty and usable
  EXPECT_EQ(e.TemplateListenerCount(), 0);
  // The moved event has both kinds of listener: hits goes to 3 through the run-time one and count
  // to 8 through the persistent one.
  moved.Invoke(8);
  EXPECT_EQ(hits, 3);
  EXPECT_EQ(target->count, 8);
}

}  // namespace
