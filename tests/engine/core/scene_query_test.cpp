// Finding objects, tags, components by type name and named messages.
#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;
using SceneQueryTest = testsupport::PlayerTest;

namespace {
// Looks up scene objects by name, path and tag, finds components by type or type name, and sends
// named messages to components. Lookups by type name also match base types, from the type and base
// each class gives in APPCRADLE_OBJECT. Messages need more: a handler is reached only if
// RegisterComponent declared it with Message, so the messaging tests call RegisterListeners before
// they build objects. Activity matters throughout, since scene-wide searches and messages pass
// over inactive objects while some child lookups do not.
struct Base : Behaviour {
  APPCRADLE_OBJECT(Base, Behaviour)
};
struct Derived : Base {
  APPCRADLE_OBJECT(Derived, Base)
};
}  // namespace

TEST_F(SceneQueryTest, FindByNameAndPathSkipsInactive) {
  auto* root = SceneObject::Create("Root");
  auto* mid = SceneObject::Create("Mid");
  auto* leaf = SceneObject::Create("Leaf");
  mid->transform()->SetParent(root->transform());
  leaf->transform()->SetParent(mid->transform());

  EXPECT_EQ(SceneObject::Find("Leaf"), leaf);
  EXPECT_EQ(SceneObject::Find("Root/Mid/Leaf"), leaf);
  EXPECT_EQ(SceneObject::Find("/Root"), root);
  EXPECT_EQ(SceneObject::Find("/Mid"), nullptr);  // rooted path: roots only
  // The path is relative to the transform it is called on, so "Root" itself is not part of it.
  EXPECT_EQ(root->transform()->Find("Mid/Leaf"), leaf->transform());
  EXPECT_EQ(root->transform()->Find("Mid/None"), nullptr);

  // Only Mid is switched off, but Leaf below it counts as inactive too and drops out of the
  // scene-wide search.
  mid->SetActive(false);
  EXPECT_EQ(SceneObject::Find("Leaf"), nullptr);
  EXPECT_EQ(root->transform()->Find("Mid/Leaf"), leaf->transform());  // child lookup sees inactive ones
}

TEST_F(SceneQueryTest, FindWithTagReturnsActiveTaggedObjects) {
  auto* a = SceneObject::Create("a");
  auto* b = SceneObject::Create("b");
  a->tag = "ViewContent";
  b->tag = "ViewContent";
  // b keeps its tag, so the single result below is due to its being inactive.
  b->SetActive(false);
  EXPECT_EQ(SceneObject::FindWithTag("ViewContent"), a);
  EXPECT_EQ(SceneObject::FindSceneObjectsWithTag("ViewContent").size(), 1u);
  EXPECT_EQ(SceneObject::FindWithTag("PopContent"), nullptr);
}

TEST_F(SceneQueryTest, KeepAcrossScenesObjectsAreStillFound) {
  auto* go = SceneObject::Create("GameManager");
  // The object moves to a scene of its own, which is why replacing the active scene below leaves
  // it findable.
  Object::KeepAcrossScenes(go);
  EXPECT_EQ(go->scene(), Scenes::GetKeepAcrossScenesScene());
  EXPECT_EQ(SceneObject::Find("GameManager"), go);
  player().ResetActiveScene("Next");
  EXPECT_EQ(SceneObject::Find("GameManager"), go);
}

TEST_F(SceneQueryTest, GetComponentByTypeNameIncludesBases) {
  auto* go = SceneObject::Create("a");
  auto* d = go->AddComponent<Derived>();
  EXPECT_EQ(go->GetComponent("Derived"), d);
  // A name matches along the whole chain of bases: Derived, Base and Behaviour all lead to the
  // same component.
  EXPECT_EQ(go->GetComponent("Base"), d);
  EXPECT_EQ(go->GetComponent("Behaviour"), d);
  EXPECT_EQ(go->GetComponent("Transform"), go->transform());
  EXPECT_EQ(go->GetComponent("UiRect"), nullptr);
  EXPECT_EQ(go->GetComponent<Base>(), d);
}

TEST_F(SceneQueryTest, ComponentsInChildrenAndParent) {
  auto* root = SceneObject::Create("root");
  auto* child = SceneObject::Create("child");
  child->transform()->SetParent(root->transform());
  auto* d = child->AddComponent<Derived>();
  EXPECT_EQ(root->GetComponentInChildren<Derived>(), d);
  // The search upwards starts at the object itself, so the child's own Transform is found before
  // the parent's.
  EXPECT_EQ(child->GetComponentInParent<Transform>(), child->transform());
  child->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Derived>(), nullptr);
  // The argument true includes inactive objects; without it the search skips the child that was
  // just switched off.
  EXPECT_EQ(root->GetComponentInChildren<Derived>(true), d);
  EXPECT_EQ(root->GetComponentsInChildren<Derived>(true).size(), 1u);
}

namespace {
// Declares its messages in its description, as every component type does.
struct Listener : Behaviour {
  APPCRADLE_OBJECT(Listener, Behaviour)

 public:
  std::vector<std::string> got;
  int pings = 0;
  int sets = 0;
  // Copies the text into a string of its own, so the trace stays valid after the sender's text is
  // gone.
  void OnAnimEvent(std::string_view arg) { got.emplace_back(arg); }
};
// Declares no messages itself, so what it receives can only come through its registered base.
struct DerivedListener : Listener {
  APPCRADLE_OBJECT(DerivedListener, Listener)
};

// Several tests call this and may share one process, so registering the same types again has to be
// accepted.
void RegisterListeners() {
  engine::RegisterEngineComponents();
  RegisterComponent<Listener>()
      .Message("OnAnimEvent", &Listener::OnAnimEvent)
      .Message("Ping", [](Listener& l) { ++l.pings; })
      .Method("Set", [](Listener& l, std::string_view) { ++l.sets; });  // not a message
  // Naming Listener as the base passes its messages on to DerivedListener.
  RegisterComponent<DerivedListener, Listener>();
}
}  // namespace

TEST_F(SceneQueryTest, SendMessageReachesNamedHandlers) {
  RegisterListeners();
  auto* go = SceneObject::Create("a");
  auto* l1 = go->AddComponent<Listener>();
  auto* l2 = go->AddComponent<DerivedListener>();  // inherits the messages
  // One send reaches each component with a handler for the name, here both, and the result tells
  // whether there was one at all.
  EXPECT_TRUE(go->SendMessage("OnAnimEvent", "hit"));
  EXPECT_FALSE(go->SendMessage("Unknown", "x"));
  EXPECT_EQ(l1->got, std::vector<std::string>{"hit"});
  EXPECT_EQ(l2->got, std::vector<std::string>{"hit"});
  go->SetActive(false);
  // An inactive object takes no messages: the result is false although the handler exists, and the
  // trace stays at one entry.
  EXPECT_FALSE(go->SendMessage("OnAnimEvent", "late"));
  EXPECT_EQ(l1->got.size(), 1u);
}

TEST_F(SceneQueryTest, SendMessageCallsOnlyDeclaredMessages) {
  RegisterListeners();
  auto* go = SceneObject::Create("a");
  auto* l = go->AddComponent<Listener>();
  EXPECT_TRUE(go->SendMessage("Ping", "ignored"));  // takes no text: the text is dropped
  // Leaving out the text is also allowed; together with the send above it makes two pings.
  EXPECT_TRUE(go->SendMessage("Ping"));
  EXPECT_EQ(l->pings, 2);
  EXPECT_FALSE(go->SendMessage("Set", "x"));  // a method, but not a message
  EXPECT_EQ(l->sets, 0);
  EXPECT_FALSE(go->SendMessage("ping"));  // names are exact
}

namespace {
struct Destroyer : Behaviour {
  APPCRADLE_OBJECT(Destroyer, Behaviour)
};
}  // namespace

TEST_F(SceneQueryTest, SendMessageSurvivesAHandlerThatDestroysTheObject) {
  RegisterListeners();
  RegisterComponent<Destroyer>().Message("OnAnimEvent",
                                         [](Destroyer& d) { Object::DestroyImmediate(d.sceneObject()); });
  auto* go = SceneObject::Create("a");
  // Added before the Listener, so that in component order the object is destroyed while the
  // Listener's turn is still to come.
  go->AddComponent<Destroyer>();
  auto* listener = go->AddComponent<Listener>();
  // Watches the Listener without keeping it alive. The plain pointer may dangle after the send and
  // must not be used then.
  std::weak_ptr<Object> watch = listener->weak_from_this();
  EXPECT_TRUE(go->SendMessage("OnAnimEvent", "boom"));
  // Two outcomes are accepted: the Listener is already freed, or it still exists but got no
  // message. The cast is reached only in the second, because the test for expiry comes first.
  EXPECT_TRUE(watch.expired() || static_cast<Listener*>(watch.lock().get())->got.empty());
  EXPECT_EQ(SceneObject::Find("a"), nullptr);
}

TEST_F(SceneQueryTest, InstanceIdsAreUnique) {
  // Both objects carry the same name on purpose: the id must not depend on it. A component's id
  // also differs from that of its object.
  auto* a = SceneObject::Create("a");
  auto* b = SceneObject::Create("a");
  EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
  EXPECT_NE(a->transform()->GetInstanceID(), a->GetInstanceID());
}

TEST_F(SceneQueryTest, AddingUiRectReplacesPlainTransform) {
  auto* parent = SceneObject::Create("p");
  auto* go = SceneObject::Create("a");
  go->transform()->SetParent(parent->transform());
  // Set before the exchange, to show that local values are carried over to the new transform.
  go->transform()->SetLocalScale({2, 2, 2});
  // Adding a UiRect takes the place of the existing Transform, so pointers to the old one must not
  // be used after this. Parent, place among the children and local scale carry over.
  auto* rt = go->AddComponent<UiRect>();
  EXPECT_EQ(go->transform(), rt);
  EXPECT_EQ(go->uiRect(), rt);
  EXPECT_EQ(rt->parent(), parent->transform());
  EXPECT_EQ(parent->transform()->GetChild(0), rt);
  EXPECT_EQ(rt->localScale(), (Vector3{2, 2, 2}));
}
