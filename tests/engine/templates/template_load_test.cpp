// Loading object templates: every field kind, nested objects, and the errors.
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"
#include "test_components.h"

using namespace engine;
using namespace tmpl_test;

namespace {

// Loading looks component types up by name, so registration has to precede any load in a test
// body. The journal is a static that outlives a single test, which is why it is emptied here and
// exact comparisons against it hold.
class TemplateLoadTest : public testsupport::PlayerTest {
 protected:
  TemplateLoadTest() {
    RegisterTestComponents();
    Journal().clear();
  }
  // Baseline for leak checks. The live counter is shared by the whole process, so a test compares
  // against this value rather than zero; widgets kept alive elsewhere then don't disturb it.
  const int widgetsBefore = Widget::live;
};

// The root's components refer to "Content" and "Content/Item" before the text reaches the children
// that define them, so references cannot depend on reading order. Paths are relative to the root,
// and an empty path is the root itself. Several values are given in alternative forms on purpose:
// vectors as lists and as objects, an enum by name and by number, and struct entries with keys
// left out.
constexpr const char* kPanel = R"({
  "name": "Panel", "tag": "Panel", "layer": 5, "ui": true,
  "components": [
    {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -10],
                                         "pivot": {"x": 0, "y": 1}}},
    {"type": "Widget", "fields": {
      "flag": true, "count": 7, "speed": 2.5, "title": "Shop",
      "v2": [1, 2], "v3": {"x": 1, "z": 3}, "v4": [1, 2, 3, 4], "spin": [0, 90, 0], "tint": "#FF800080",
      "mode": "Fast", "numbers": [1, 2, 3], "words": ["a", "b"],
      "target": {"ref": "Content/Item"},
      "targetTransform": {"ref": "Content"},
      "other": {"ref": "Content/Item"},
      "anything": {"ref": "Content/Item", "component": "Widget"},
      "targets": [{"ref": ""}, {"ref": "Content"}, null],
      "entries": [{"key": "label", "obj": {"ref": "Content/Item"}}, {"obj": {"ref": "Content"}, "arr": true}],
      "doubled": 10,
      "onClick": [{"target": {"ref": "Content/Item", "component": "Widget"}, "method": "Ping"},
                  {"target": {"ref": "Content"}, "method": "SetActive", "arg": false}],
      "onValue": [{"target": {"ref": "", "component": "Widget"}, "method": "SetCount"},
                  {"target": {"ref": "", "component": "Widget"}, "method": "SetTitle", "arg": "clicked"},
                  {"target": {"ref": "", "component": "Widget"}, "method": "SetSpeed", "arg": 4}]
    }}
  ],
  "children": [
    {"name": "Content", "active": false, "children": [
      {"name": "Item", "tag": "Cell", "components": [{"type": "Widget", "fields": {"count": 1, "mode": 1}}]}
    ]},
    {"name": "World", "ui": false, "components": [
      {"type": "Transform",
       "fields": {"localPosition": [1, 2, 3], "localScale": [2, 2, 2], "localRotation": [0, 0, 90]}}
    ]}
  ]
})";

// Loads the panel once and compares the result with the JSON part by part: first the root, then
// the children's transforms, then the Widget's fields, references and listeners. The ASSERT checks
// guard pointers and list sizes that later lines depend on.
TEST_F(TemplateLoadTest, BuildsTheTreeWithEveryFieldKind) {
  std::string error;
  auto root = LoadObjectTemplate(kPanel, "Panel", &error);
  ASSERT_TRUE(root) << error;

  EXPECT_EQ(root->name, "Panel");
  EXPECT_EQ(root->tag, "Panel");
  EXPECT_EQ(root->layer, 5);
  // Loading gives a detached object: the test owns it through root and it belongs to no scene.
  EXPECT_FALSE(root->inScene());
  ASSERT_NE(root->uiRect(), nullptr);
  EXPECT_EQ(root->uiRect()->anchorMax(), (Vector2{1, 1}));
  EXPECT_EQ(root->uiRect()->sizeDelta(), (Vector2{-20, -10}));
  // The pivot was written as an object with x and y, while the anchors and size were written as
  // lists; both forms give a Vector2.
  EXPECT_EQ(root->uiRect()->pivot(), (Vector2{0, 1}));

  Transform* content = root->transform()->Find("Content");
  Transform* item = root->transform()->Find("Content/Item");
  Transform* world = root->transform()->Find("World");
  ASSERT_TRUE(content && item && world);
  EXPECT_FALSE(content->sceneObject()->activeSelf());
  EXPECT_NE(content->sceneObject()->uiRect(), nullptr);  // "ui" is inherited
  EXPECT_NE(item->sceneObject()->uiRect(), nullptr);
  EXPECT_EQ(item->sceneObject()->tag, "Cell");
  // World says "ui": false, which overrides the value inherited from the root, so it gets a plain
  // transform.
  EXPECT_EQ(world->sceneObject()->uiRect(), nullptr);
  EXPECT_EQ(world->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(world->localScale(), (Vector3{2, 2, 2}));
  // The angle is stored as a rotation and converted back to degrees, so it is compared with a
  // tolerance.
  EXPECT_NEAR(world->localEulerAngles().z, 90, 1e-3);

  auto* w = root->GetComponent<Widget>();
  auto* itemWidget = item->sceneObject()->GetComponent<Widget>();
  ASSERT_TRUE(w && itemWidget);
  EXPECT_FALSE(w->awoken());  // a template's own objects stay dormant
  EXPECT_TRUE(w->flag);
  EXPECT_EQ(w->count, 7);
  EXPECT_FLOAT_EQ(w->speed, 2.5f);
  EXPECT_EQ(w->title, "Shop");
  EXPECT_EQ(w->v2, (Vector2{1, 2}));
  // The JSON gives only x and z; the missing y stays 0.
  EXPECT_EQ(w->v3, (Vector3{1, 0, 3}));
  EXPECT_EQ(w->v4, (Vector4{1, 2, 3, 4}));
  // Three numbers for a Quaternion field are read as Euler angles in degrees.
  EXPECT_EQ(w->spin, Quaternion::Euler(0, 90, 0));
  // The text "#FF800080" splits into FF, 80, 00 and 80 for red, green, blue and alpha. Hex 80 is
  // 128, so green and alpha come to 128/255, about 0.502, not exactly one half.
  EXPECT_FLOAT_EQ(w->tint.r, 1);
  EXPECT_FLOAT_EQ(w->tint.g, 128 / 255.f);
  EXPECT_FLOAT_EQ(w->tint.b, 0);
  EXPECT_FLOAT_EQ(w->tint.a, 128 / 255.f);
  EXPECT_EQ(w->mode, Mode::Fast);
  // Item's mode was written as the number 1, which is Slow because Off is 0.
  EXPECT_EQ(itemWidget->mode, Mode::Slow);
  EXPECT_EQ(w->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(w->words, (std::vector<std::string>{"a", "b"}));
  // The four references below share the path form but differ in field type. A SceneObject field
  // takes the object itself, while Transform and Widget fields take the component of that type on
  // it. The field named anything accepts any Object, so its JSON has to name the component to get
  // the Widget.
  EXPECT_EQ(w->target.Get(), item->sceneObject());
  EXPECT_EQ(w->targetTransform.Get(), content);
  EXPECT_EQ(w->other.Get(), itemWidget);
  EXPECT_EQ(w->anything.Get(), itemWidget);
  // The null element keeps its place as an empty reference instead of being dropped, so the list
  // still has three items.
  ASSERT_EQ(w->targets.size(), 3u);
  EXPECT_EQ(w->targets[0].Get(), root.get());
  EXPECT_EQ(w->targets[1].Get(), content->sceneObject());
  EXPECT_EQ(w->targets[2].Get(), nullptr);
  ASSERT_EQ(w->entries.size(), 2u);
  EXPECT_EQ(w->entries[0].key, "label");
  // This field also accepts any Object, but with no component named the reference means the scene
  // object.
  EXPECT_EQ(w->entries[0].obj.Get(), item->sceneObject());
  EXPECT_FALSE(w->entries[0].arr);
  // Keys left out of a struct entry keep the struct's own defaults: an empty string here, and
  // false for arr in the first entry.
  EXPECT_EQ(w->entries[1].key, "");
  EXPECT_EQ(w->entries[1].obj.Get(), content->sceneObject());
  EXPECT_TRUE(w->entries[1].arr);
  // The setter halves 10 to 5 and the getter doubles it again. An odd value would not survive the
  // trip: 7 is stored as 3 and read back as 6.
  EXPECT_EQ(w->doubled(), 10);  // through the property's setter

  // Listeners wired in the template are counted apart from those added by code, which is why
  // listenerCount below is 0 while two are present here.
  ASSERT_EQ(w->onClick.TemplateListenerCount(), 2);
  EXPECT_EQ(w->onClick.TemplateListenerTarget(0), itemWidget);
  EXPECT_EQ(w->onClick.TemplateListenerMethod(0), "Ping");
  EXPECT_EQ(w->onClick.TemplateListenerTarget(1), content->sceneObject());
  EXPECT_EQ(w->onClick.listenerCount(), 0);
}

// Invokes both events on a template's own objects. A listener with an "arg" gets that constant;
// one without it gets the value passed to Invoke.
TEST_F(TemplateLoadTest, WiredListenersCallTheirMethods) {
  auto root = LoadObjectTemplate(kPanel, "Panel");
  ASSERT_TRUE(root);
  auto* w = root->GetComponent<Widget>();
  SceneObject* content = root->transform()->Find("Content")->sceneObject();
  // Content is inactive in the JSON. It is switched on first so that the listener calling
  // SetActive(false) has a visible effect.
  content->SetActive(true);

  w->onClick.Invoke();
  // Comparing the whole journal also shows that activating Content above woke nothing: an Awake or
  // OnEnable entry from Item's widget would make the lists differ.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Ping Item"}));
  EXPECT_FALSE(content->activeSelf());  // constant argument false

  // One call reaches three listeners. SetCount has no constant and receives 42, while SetTitle and
  // SetSpeed ignore 42 in favour of their own constants.
  w->onValue.Invoke(42);
  EXPECT_EQ(w->count, 42);  // the event's own argument
  EXPECT_EQ(w->title, "clicked");
  EXPECT_FLOAT_EQ(w->speed, 4);  // an integer constant for a float parameter
}

// Object A moves its anchors as well as its position, and object B gives two positions that
// overlap in x and y. Both results depend on the order in which the fields are applied.
TEST_F(TemplateLoadTest, UiRectAnchorsApplyBeforeItsPosition) {
  // The file order puts the position first; the registered order still wins.
  auto root = LoadObjectTemplate(R"({"name": "R", "ui": true,
    "components": [{"type": "UiRect", "fields": {"sizeDelta": [200, 100]}}],
    "children": [{"name": "A", "components": [{"type": "UiRect", "fields": {
        "localPosition": [10, 20, 5], "anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [10, 10]}}]},
      {"name": "B", "components": [{"type": "UiRect", "fields": {
        "localPosition": [10, 20, 5], "anchoredPosition": [1, 2]}}]}]})",
                                 "R");
  ASSERT_TRUE(root);
  auto* a = root->transform()->Find("A")->sceneObject()->uiRect();
  EXPECT_EQ(a->localPosition(), (Vector3{10, 20, 5}));
  // The parent is 200 by 100 and local positions count from its centre, so its bottom-left corner
  // lies at (-100, -50). From there (10, 20) is 10 + 100 = 110 across and 20 + 50 = 70 up.
  EXPECT_EQ(a->anchoredPosition(), (Vector2{110, 70}));  // from the parent's bottom-left corner
  auto* b = root->transform()->Find("B")->sceneObject()->uiRect();
  // The anchored position is applied after the local one and replaces its x and y. It has no z, so
  // the 5 from localPosition remains, as the next check shows.
  EXPECT_EQ(b->anchoredPosition(), (Vector2{1, 2}));
  EXPECT_EQ(b->localPosition().z, 5);
}

// The JSON uses count and onValue, which are registered on Widget only, and the method Add, which
// is registered as a lambda rather than a member function. All three have to be found through
// FancyWidget's base type.
TEST_F(TemplateLoadTest, InheritedFieldsAndLambdaMethods) {
  auto root = LoadObjectTemplate(R"({"components": [{"type": "FancyWidget", "fields": {
      "style": "gold", "count": 2,
      "onValue": [{"target": {"ref": "", "component": "FancyWidget"}, "method": "Add"}]}}]})",
                                 "Fancy");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "Fancy");  // a prefab root is named after its template
  auto* f = root->GetComponent<FancyWidget>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->style, "gold");
  f->onValue.Invoke(5);
  // The template sets count to 2, and Add receives the event's 5.
  EXPECT_EQ(f->count, 7);
  // A lookup by the base type's name also finds a component of a derived type.
  EXPECT_EQ(root->GetComponent("Widget"), f);
}

// One bad template and the exact message expected for it. The json member holds either a whole
// template or just the fields of a Widget; the test tells them apart by the first character. The
// label becomes part of the test's name, so it must be unique and free of spaces and punctuation.
struct ErrorCase {
  const char* label;
  const char* json;
  const char* message;
};

// Wraps a Widget's fields into a one-object template named R.
std::string WidgetWith(const std::string& fields) {
  // The two children serve the reference cases: A has no Widget and B has one. Text passed in is
  // pasted between the braces of "fields", so it must be key and value pairs without braces around
  // them.
  return R"({"name": "R", "children": [{"name": "A"}, {"name": "B", "components": [{"type": "Widget"}]}],
            "components": [{"type": "Widget", "fields": {)" +
         fields + "}}]}";
}

// The base fixture is not parameterised, so the parameter interface is mixed in here. Both the
// registration and the widget baseline still come from TemplateLoadTest.
class TemplateErrorTest : public TemplateLoadTest, public ::testing::WithParamInterface<ErrorCase> {};

// Runs once per ErrorCase. A failed load must return null, give precisely the expected message,
// and leave neither widgets nor scene objects behind.
TEST_P(TemplateErrorTest, ReportsOneLineAndMakesNothing) {
  const ErrorCase& c = GetParam();
  // A fragment such as "cnt": 1 starts with a quote and gets wrapped. A whole template starts with
  // a brace or, in the NotAnObject case, a bracket, and is used as it stands. An empty json would
  // break this, since front() needs at least one character.
  const std::string json = std::string(c.json).front() == '"' ? WidgetWith(c.json) : c.json;
  std::string error;
  EXPECT_EQ(LoadObjectTemplate(json, "T", &error), nullptr);
  EXPECT_EQ(error, c.message);
  // Many cases fail in a template that also contains valid widgets, so anything already built when
  // the error is found has to be destroyed again.
  EXPECT_EQ(Widget::live, widgetsBefore);
  EXPECT_EQ(player().activeScene()->rootCount(), 0);
}

// The messages narrow down the place step by step: the object path such as R/A/B, then the
// component, then the field, with an index or member as in numbers[1] or entries[1].obj. JSON
// integers and other numbers are named differently, so 2.5 is "a number" but 1 is "an integer".
// Layer 40 has the right type and fails only on its range, hence "got an integer". The last
// argument turns each label into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Errors, TemplateErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownComponentType",
                  R"({"name": "R", "children": [{"name": "A", "components": [{"type": "Txt"}]}]})",
                  "Template 'T': object 'R/A': unknown component type 'Txt'"},
        ErrorCase{"NotAComponentType", R"({"name": "R", "components": [{"type": "SceneObject"}]})",
                  "Template 'T': object 'R': unknown component type 'SceneObject'"},
        ErrorCase{"AbstractType", R"({"name": "R", "components": [{"type": "AbstractPart"}]})",
                  "Template 'T': object 'R', component 'AbstractPart': component type 'AbstractPart' cannot be "
                  "added (it is abstract)"},
        ErrorCase{"UnknownField", R"("cnt": 1)", "Template 'T': object 'R', component 'Widget': unknown field 'cnt'"},
        ErrorCase{"StringForInteger", R"("count": "3")",
                  "Template 'T': object 'R', component 'Widget', field 'count': expected an integer, got a string"},
        ErrorCase{"NumberForInteger", R"("count": 2.5)",
                  "Template 'T': object 'R', component 'Widget', field 'count': expected an integer, got a number"},
        ErrorCase{"IntegerForBoolean",
                  R"({"name": "R", "children": [{"name": "A", "children": [{"name": "B", "components": [
                      {"type": "Widget", "fields": {"flag": 1}}]}]}]})",
                  "Template 'T': object 'R/A/B', component 'Widget', field 'flag': expected a boolean, got an integer"},
        ErrorCase{"ShortVector", R"("v2": [1])",
                  "Template 'T': object 'R', component 'Widget', field 'v2': expected a Vector2 [x, y], got a list"},
        ErrorCase{"BadColour", R"("tint": "#12")",
                  "Template 'T': object 'R', component 'Widget', field 'tint': expected a colour \"#RRGGBB\" or "
                  "\"#RRGGBBAA\", got \"#12\""},
        ErrorCase{"UnknownEnumName", R"("mode": "Turbo")",
                  "Template 'T': object 'R', component 'Widget', field 'mode': unknown Mode 'Turbo' (one of Off, "
                  "Slow, Fast)"},
        ErrorCase{"ListElement", R"("numbers": [1, "x"])",
                  "Template 'T': object 'R', component 'Widget', field 'numbers[1]': expected an integer, got a "
                  "string"},
        ErrorCase{"ReferenceToNothing", R"("target": {"ref": "A/Missing"})",
                  "Template 'T': object 'R', component 'Widget', field 'target': reference 'A/Missing' names no "
                  "object"},
        ErrorCase{"ReferencedObjectLacksComponent", R"("other": {"ref": "A"})",
                  "Template 'T': object 'R', component 'Widget', field 'other': object 'A' has no component "
                  "'Widget'"},
        ErrorCase{"ReferencedComponentOfWrongType", R"("other": {"ref": "", "component": "Transform"})",
                  "Template 'T': object 'R', component 'Widget', field 'other': component 'Transform' of the root "
                  "is not a Widget"},
        ErrorCase{"StructUnknownField", R"("entries": [{"kee": "a"}])",
                  "Template 'T': object 'R', component 'Widget', field 'entries[0]': unknown field 'kee' of Entry"},
        ErrorCase{"StructReferenceToNothing", R"("entries": [{"key": "a"}, {"obj": {"ref": "Nope"}}])",
                  "Template 'T': object 'R', component 'Widget', field 'entries[1].obj': reference 'Nope' names no "
                  "object"},
        ErrorCase{"ListenerUnknownMethod",
                  R"("onClick": [{"target": {"ref": "B", "component": "Widget"}, "method": "Pong"}])",
                  "Template 'T': object 'R', component 'Widget', field 'onClick[0]': 'Widget' has no method 'Pong'"},
        ErrorCase{"ListenerWrongArgument",
                  R"("onClick": [{"target": {"ref": "B", "component": "Widget"}, "method": "SetCount", "arg": "x"}])",
                  "Template 'T': object 'R', component 'Widget', field 'onClick[0]': method 'Widget.SetCount' "
                  "takes int, not string"},
        ErrorCase{"ListenerMissingArgument",
                  R"("onClick": [{"target": {"ref": "B", "component": "Widget"}, "method": "SetCount"}])",
                  "Template 'T': object 'R', component 'Widget', field 'onClick[0]': method 'Widget.SetCount' "
                  "needs an argument (int)"},
        ErrorCase{"ListenerOnObjectWithoutThatMethod", R"("onClick": [{"target": {"ref": "A"}, "method": "Ping"}])",
                  "Template 'T': object 'R', component 'Widget', field 'onClick[0]': 'SceneObject' has no method "
                  "'Ping'"},
        ErrorCase{"ListenerTargetToNothing", R"("onClick": [{"target": {"ref": "Z"}, "method": "SetActive"}])",
                  "Template 'T': object 'R', component 'Widget', field 'onClick[0]': reference 'Z' names no object"},
        ErrorCase{"MissingResource", R"("text": {"resource": "Texts/none"})",
                  "Template 'T': object 'R', component 'Widget', field 'text': resource 'Texts/none' (TextResource) "
                  "not found"},
        ErrorCase{"AssetOutsideABundle", R"("text": {"asset": "x"})",
                  "Template 'T': object 'R', component 'Widget', field 'text': asset 'x': the template is not "
                  "loaded from a bundle or the resources"},
        ErrorCase{"UnknownObjectKey", R"({"name": "R", "colour": 1})",
                  "Template 'T': object 'R': unknown key 'colour'"},
        ErrorCase{"LayerOutOfRange", R"({"name": "R", "layer": 40})",
                  "Template 'T': object 'R', key 'layer': expected an integer from 0 to 31, got an integer"},
        ErrorCase{"UiRectWithoutUi", R"({"name": "R", "ui": false, "components": [{"type": "UiRect"}]})",
                  "Template 'T': object 'R': lists a UiRect but says \"ui\": false"},
        ErrorCase{"NotAnObject", R"([1, 2])", "Template 'T': a template is a JSON object, got a list"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

// Without an error pointer the message goes to the log instead. The capture has to exist before
// the load, and the comparison allows exactly one entry.
TEST_F(TemplateLoadTest, ErrorsAreLoggedWhenNotAskedFor) {
  LogCapture log;
  EXPECT_EQ(LoadObjectTemplate(R"({"name": "R", "components": [{"type": "Txt"}]})", "Shop"), nullptr);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Template 'Shop': object 'R': unknown component type 'Txt'"}));
}

TEST_F(TemplateLoadTest, InvalidJsonNamesTheTemplate) {
  std::string error;
  EXPECT_EQ(LoadObjectTemplate(R"({"name": )", "Shop", &error), nullptr);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // rest of the text is the parser's own description and is not pinned down.
  EXPECT_EQ(error.rfind("Template 'Shop': not valid JSON: ", 0), 0u) << error;
  // A number beyond a double is the parser's other refusal, not an escape.
  EXPECT_EQ(LoadObjectTemplate(R"({"name": "A", "layer": 1e999})", "Shop", &error), nullptr);
  // The same string still held the previous message, so an exact match also shows that a new error
  // replaces the old one.
  EXPECT_EQ(error, "Template 'Shop': not valid JSON: a number is out of range");
  // Scene templates report a parse failure in the same way but return an empty optional instead of
  // a null pointer. The negative exponent case checks overflow on the other side of zero.
  EXPECT_EQ(LoadSceneTemplate(R"({"objects": [{"layer": -1e400}]})", "Main", &error), std::nullopt);
  EXPECT_EQ(error, "Template 'Main': not valid JSON: a number is out of range");
}

// A tree deeper than any real one is refused before building it could run
// out of stack; names from the template are shown escaped in one line.
TEST_F(TemplateLoadTest, DeepTreesAndOddNamesAreOneLineErrors) {
  // Wraps an empty object in the given number of parents, so the tree has one more level than the
  // argument: nested(1) is an "a" with one unnamed child.
  auto nested = [](int levels) {
    std::string json;
    for (int i = 0; i < levels; ++i) json += R"({"name": "a", "children": [)";
    json += "{}";
    for (int i = 0; i < levels; ++i) json += "]}";
    return json;
  };
  std::string error;
  // 255 wrappers plus the innermost object make 256 levels, the deepest tree that is still
  // accepted.
  EXPECT_NE(LoadObjectTemplate(nested(255), "Deep", &error), nullptr) << error;
  EXPECT_EQ(LoadObjectTemplate(nested(100000), "Deep", &error), nullptr);
  // The path in the message can be very long, so only its start and its ending phrase are checked,
  // and the failure output is cut to 80 characters.
  EXPECT_EQ(error.rfind("Template 'Deep': object 'a/a/a/", 0), 0u) << error.substr(0, 80);
  EXPECT_NE(error.find("': children nest deeper than 256 levels"), std::string::npos) << error.substr(0, 80);
  // JSON turns \n and \r into real control characters in the name and key. The message must show
  // them as the visible text \x0a and \x0d, which keeps it on one line.
  EXPECT_EQ(LoadObjectTemplate(R"({"name": "Odd\nName", "colour\r": 1})", "Odd", &error), nullptr);
  EXPECT_EQ(error, "Template 'Odd': object 'Odd\\x0aName': unknown key 'colour\\x0d'");
}

// Templates in the package's Resources/ and in bundles, and the assets they name.
class TemplateAssetTest : public TemplateLoadTest {
 protected:
  // Writes a small package to a temporary directory and makes it the current one. Card refers to a
  // text and an image by resource path and to Chip as an asset, while Broken holds a string where
  // an integer belongs.
  TemplateAssetTest() {
    Texture dot(2, 2);
    dir.Write("Resources/Texts/hello.txt", "hi there");
    dir.Write("Resources/Images/dot.png", dot.EncodeToPNG());
    dir.Write("Resources/Prefabs/Chip.prefab", R"({"components": [{"type": "Widget", "fields": {"count": 3}}]})");
    dir.Write("Resources/Prefabs/Card.prefab", R"({"components": [{"type": "Widget", "fields": {
        "text": {"resource": "Texts/hello"}, "sprite": {"resource": "Images/dot"},
        "prefab": {"asset": "Prefabs/Chip"}}}]})");
    dir.Write("Resources/Prefabs/Broken.prefab", R"({"components": [{"type": "Widget", "fields": {"count": "x"}}]})");
    std::string error;
    auto package = Package::Open(dir.str(), &error);
    EXPECT_TRUE(package) << error;
    Package::SetCurrent(package);
  }
  // The current package is global, so it is reset for the tests that follow. This body runs before
  // the member dir is destroyed, so the package stops being current before its directory object
  // goes away.
  ~TemplateAssetTest() override { Package::SetCurrent(nullptr); }
  testsupport::TempDir dir;
};

// Loads Card through the resources and follows its three references to the files written by the
// fixture.
TEST_F(TemplateAssetTest, PrefabResourceResolvesItsAssets) {
  auto card = BuiltinResources::Load<SceneObject>("Prefabs/Card");
  ASSERT_TRUE(card);
  // The JSON has no name, so the root is called after the last part of the resource path.
  EXPECT_EQ(card->name, "Card");
  EXPECT_FALSE(card->inScene());
  auto* w = card->GetComponent<Widget>();
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->awoken());
  ASSERT_TRUE(w->text);
  EXPECT_EQ(w->text->text(), "hi there");
  ASSERT_TRUE(w->sprite);
  // The width comes from the 2 by 2 texture that the fixture encoded as dot.png.
  EXPECT_EQ(w->sprite->rect.width, 2);
  ASSERT_TRUE(w->prefab);  // another template, by resource path through the loading source
  EXPECT_EQ(w->prefab->GetComponent<Widget>()->count, 3);
  EXPECT_EQ(BuiltinResources::Load<SceneObject>("Prefabs/Card"), card);  // one asset, shared

  Step();
  EXPECT_FALSE(w->awoken());  // frames pass; the asset never wakes
}

TEST_F(TemplateAssetTest, BrokenPrefabResourceReportsTheTemplate) {
  std::string error;
  // This overload takes the type by name and can report an error. The template's message is
  // searched for inside the result, so other text may surround it.
  EXPECT_EQ(BuiltinResources::Load("Prefabs/Broken", "SceneObject", &error), nullptr);
  EXPECT_NE(error.find("Template 'Broken': object 'Broken', component 'Widget', field 'count': expected an integer, "
                       "got a string"),
            std::string::npos)
      << error;
}

// An asset reference in a bundled template resolves inside that bundle, while a resource reference
// still goes to the current package. Deck uses one of each.
TEST_F(TemplateAssetTest, BundleAssetsResolveInTheirBundle) {
  AssetBundleWriter writer("cards.unity3d");
  ASSERT_TRUE(writer.AddFile("texts/note.txt", "from the bundle"));
  // Assets are added with their extension but named without it: Deck.prefab is loaded as "Deck",
  // and texts/note finds texts/note.txt.
  ASSERT_TRUE(writer.AddAsset("Deck.prefab", "SceneObject", R"({"components": [{"type": "Widget", "fields": {
      "text": {"asset": "texts/note"}, "sprite": {"resource": "Images/dot"}}}]})"));
  auto bytes = writer.ToBytes();
  ASSERT_TRUE(bytes);
  std::string error;
  auto bundle = AssetBundle::LoadFromMemory(*bytes, &error);
  ASSERT_TRUE(bundle) << error;
  auto deck = bundle->LoadAsset<SceneObject>("Deck");
  ASSERT_TRUE(deck);
  auto* w = deck->GetComponent<Widget>();
  ASSERT_TRUE(w && w->text);
  EXPECT_EQ(w->text->text(), "from the bundle");
  EXPECT_TRUE(w->sprite);
  bundle->Unload(false);
}

}  // namespace
