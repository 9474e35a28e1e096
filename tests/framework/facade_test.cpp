// The facade: commands, views, managers and the one-shot start-up.
#include "framework/facade.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "framework/manager_base.h"
#include "framework/notices.h"
#include "support/test_player.h"

using namespace framework;

namespace {
// Drives the facade through its commands, views and managers and checks what reached them. The
// commands and managers here are created by the facade itself, so they report through the shared
// counters in g, while a view is made by the test and keeps its own list. The facade is one
// instance for the whole process. The fixture therefore clears g and resets the facade before each
// test and makes the GameManager object that managers are attached to.
struct Counters {
  int made = 0, executed = 0, awakes = 0;
  std::vector<std::string> bodies;
} g;

struct CountingCommand : ControllerCommand {
  // Counts constructions apart from runs, which is how a test tells a new command per message from
  // a reused one.
  CountingCommand() { ++g.made; }
  void Execute(const Message& m) override {
    ++g.executed;
    // The pointer form of any_cast gives null for a body of another type or none, so such messages
    // count as executed but add no body.
    if (auto* s = std::any_cast<std::string>(&m.Body)) g.bodies.push_back(*s);
  }
};

struct Listening : View {
  std::vector<std::string> got;
  void OnMessage(const Message& m) override { got.push_back(m.Name); }
};

struct Probe : Manager {
  APPCRADLE_OBJECT(Probe, Manager)
 public:
  // Runs when the component is created, so the count shows how many Probes were really made.
  void Awake() override { ++g.awakes; }
};
struct Other : Manager {
  APPCRADLE_OBJECT(Other, Manager)
};

class FacadeTest : public testsupport::PlayerTest {
 protected:
  FacadeTest() {
    // g outlives each test, so counts from an earlier one would otherwise be added to.
    g = {};
    Facade::Reset();
    engine::SceneObject::Create("GameManager");
  }
  ~FacadeTest() override { Facade::Reset(); }
  Facade& facade() { return Facade::Instance(); }
};
}  // namespace

TEST_F(FacadeTest, EachMessageRunsAFreshCommand) {
  facade().RegisterCommand<CountingCommand>(NotiConst::DISPATCH_MESSAGE);
  facade().SendMessageCommand(NotiConst::DISPATCH_MESSAGE, std::string("a"));
  facade().SendMessageCommand(NotiConst::DISPATCH_MESSAGE, std::string("b"));
  EXPECT_EQ(g.made, 2);
  EXPECT_EQ(g.executed, 2);
  EXPECT_EQ(g.bodies, (std::vector<std::string>{"a", "b"}));
}

TEST_F(FacadeTest, ViewsGetNamesWithoutCommandAndNothingElseHappens) {
  auto* view = engine::SceneObject::Create("v")->AddComponent<Listening>();
  facade().RegisterViewCommand(view, {"UpdateMessage"});
  facade().SendMessageCommand("UpdateMessage", std::string("x"));
  // The view listed only "UpdateMessage", so this name must not reach it.
  facade().SendMessageCommand("Unlisted");
  EXPECT_EQ(view->got, std::vector<std::string>{"UpdateMessage"});
  facade().RegisterCommand<CountingCommand>("UpdateMessage");  // a command wins over views
  facade().SendMessageCommand("UpdateMessage");
  // Still 1: the command took the second message and the view was passed over.
  EXPECT_EQ(view->got.size(), 1u);
  facade().RemoveCommand("UpdateMessage");
  // The view is still registered when it is destroyed. The send that follows has no expectation of
  // its own, it just has to return without calling the dead view.
  engine::Object::DestroyImmediate(view->sceneObject());
  facade().SendMessageCommand("UpdateMessage");  // a destroyed view is dropped, not called
}

TEST_F(FacadeTest, StartUpRunsOnlyOnce) {
  facade().RegisterCommand<CountingCommand>(NotiConst::START_UP);
  facade().StartUp();
  // StartUp takes its command out again, so the second call finds nothing to run and executed
  // stays at 1.
  EXPECT_FALSE(facade().HasCommand(NotiConst::START_UP));
  facade().StartUp();
  EXPECT_EQ(g.executed, 1);
}

TEST_F(FacadeTest, AddManagerCreatesOnlyTheFirstUnderAName) {
  auto* first = facade().AddManager<Probe>("Probe");
  EXPECT_EQ(g.awakes, 1);  // the creation hook ran at once
  EXPECT_EQ(facade().AddManager<Probe>("Probe"), first);
  EXPECT_EQ(facade().AddManager<Other>("Probe"), nullptr);  // the name is taken by another type
  EXPECT_EQ(g.awakes, 1);
  // The repeated call returned the existing component and did not attach a second one.
  EXPECT_EQ(engine::SceneObject::Find("GameManager")->GetComponents<Probe>().size(), 1u);
  EXPECT_EQ(facade().GetManager<Probe>("Probe"), first);
  EXPECT_EQ(facade().GetManager(ManagerName::Network), nullptr);
}

TEST_F(FacadeTest, ManagersLiveOnTheGameManagerObjectOrOneIsMade) {
  // Undoes what the fixture set up, so that AddManager meets a scene without the object.
  engine::Object::DestroyImmediate(engine::SceneObject::Find("GameManager"));
  engine::LogCapture log;
  auto* probe = facade().AddManager<Probe>("Probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->sceneObject()->name, "GameManager");
  EXPECT_TRUE(log.ContainsSubstring("no object named GameManager"));
}

TEST_F(FacadeTest, CachedGettersRetryUntilFoundThenKeep) {
  auto* asker = facade().AddManager<Probe>("Probe");
  // This failed lookup must not be remembered, or the same call after the registration would still
  // give null.
  EXPECT_EQ(asker->Cached<Other>("Other"), nullptr);  // not registered yet
  auto* other = facade().AddManager<Other>("Other");
  EXPECT_EQ(asker->Cached<Other>("Other"), other);  // found on the next use
  EXPECT_EQ(asker->GetNetManager(), nullptr);
  EXPECT_EQ(asker->GetLuaManager(), nullptr);
}
