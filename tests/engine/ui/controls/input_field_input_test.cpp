// An input field as a player uses it: a tap selects it and opens its
// keyboard, typed text goes in at the caret through the content type and
// the validators, return or a tap elsewhere ends the edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_scene.h"
#include "engine/ui/automation/gestures.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/screen_keyboard.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/text/text.h"

using namespace engine;

namespace {

// How the keyboard an end of edit sees was closed.
std::string How(const ScreenKeyboard* k) {
  if (!k) return " (none)";
  switch (k->status()) {
    case ScreenKeyboard::Status::Done: return " (done)";
    case ScreenKeyboard::Status::Canceled: return " (canceled)";
    case ScreenKeyboard::Status::LostFocus: return " (lost)";
    // Leaves the switch for the open result below. With no default label, compilers that check
    // enum switches can warn when a status is added.
    case ScreenKeyboard::Status::Visible: break;
  }
  return " (open)";
}

// The field's reports are collected in changes and ends, so tests can compare whole sequences and
// not just the final text. The keyboard's status is read inside the onEndEdit listener, so the
// expected endings also require the keyboard to be closed before that event fires.
class InputFieldInputTest : public controlstest::ControlSceneTest {
 protected:
  void SetUp() override {
    SceneObject* go = MakeBox(nullptr, "Field", 100, 100, 300, 40);
    field = go->AddComponent<InputField>();
    SceneObject* labelObject = MakeBox(go, "Text", 100, 100, 300, 40);
    // The label's box covers the field exactly; as a hit target it would lie in the way of taps
    // meant for the field.
    labelObject->GetComponent<Image>()->hitTarget = false;
    label = labelObject->AddComponent<Text>();
    field->textComponent = label;
    field->onValueChanged.AddListener([this](std::string s) { changes.push_back(s); });
    field->onEndEdit.AddListener([this](std::string s) { ends.push_back(s + How(field->keyboard())); });
    Step();
  }
  // The listeners write to this fixture, which goes before the scene does.
  void TearDown() override { player().Shutdown(); }
  void TapField() { Tap({150, 120}); }
  SceneObject* selected() { return EventSystem::current()->selected(); }

  InputField* field = nullptr;
  Text* label = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldInputTest, ATapStartsAnEditAndReturnEndsIt) {
  Type("ignored");  // not selected yet
  EXPECT_EQ(field->text(), "");
  TapField();
  EXPECT_EQ(selected(), field->sceneObject());
  ASSERT_TRUE(field->isFocused());
  ASSERT_TRUE(field->keyboard());
  EXPECT_TRUE(field->keyboard()->active());

  Type("ab");
  Type("c");
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(label->text(), "abc");
  EXPECT_EQ(field->caretPosition(), 3);
  // There is one report per character, not per Step: the first two came from a single Type call.
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "abc"}));

  Type("\nxyz");  // what follows the return is not typed into the ended edit
  EXPECT_EQ(ends, (std::vector<std::string>{"abc (done)"}));
  EXPECT_EQ(field->text(), "abc");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(selected(), nullptr);
  // The keyboard object can still be read after the edit and keeps its text, though it is no
  // longer active.
  EXPECT_EQ(field->keyboard()->text, "abc");
  EXPECT_FALSE(field->keyboard()->active());
}

TEST_F(InputFieldInputTest, TheAutomationsTypeGestureFillsAField) {
  // The gesture taps the point itself, so nothing has to select the field first; the trailing
  // return ends the edit.
  const Gestures::Id id = Gestures::Current()->Type({150, 120}, "bot\n");
  ASSERT_TRUE(StepUntil([&] { return Gestures::Current()->IsDone(id); }, 10));
  Step();
  EXPECT_EQ(field->text(), "bot");
  EXPECT_EQ(ends, (std::vector<std::string>{"bot (done)"}));
}

TEST_F(InputFieldInputTest, BackspaceAndTheCaretEditInThePlace) {
  TapField();
  Type("h\xC3\xA9llo");
  Type("\b\b");
  EXPECT_EQ(field->text(), "h\xC3\xA9l");
  // The caret counts characters, not bytes. The euro sign goes in after the h and moves the caret
  // to 2, so the two backspaces that follow remove it and then the h, leaving the caret at 0.
  field->SetCaretPosition(1);
  Type("\xE2\x82\xAC");  // a three-byte character after the first one
  EXPECT_EQ(field->text(), "h\xE2\x82\xAC\xC3\xA9l");
  Type("\b\b");
  EXPECT_EQ(field->text(), "\xC3\xA9l");
  EXPECT_EQ(field->caretPosition(), 0);
  const size_t before = changes.size();
  Type("\b");  // nothing before the caret: no change
  EXPECT_EQ(changes.size(), before);
  EXPECT_EQ(field->caretPosition(), 0);
}

TEST_F(InputFieldInputTest, ATapElsewhereEndsTheEditAsLostFocus) {
  MakeBox(nullptr, "Elsewhere", 600, 600, 100, 100);
  Step();
  TapField();
  Type("hi");
  Tap({650, 650});
  EXPECT_EQ(ends, (std::vector<std::string>{"hi (lost)"}));
  EXPECT_FALSE(field->isFocused());
  Type("more");
  EXPECT_EQ(field->text(), "hi");
}

TEST_F(InputFieldInputTest, EscapeCancelsTheEditBackToItsStart) {
  field->SetText("old");
  changes.clear();
  TapField();
  Type("er");
  Input::InjectKey(Key::Escape, true);
  Step();
  Input::InjectKey(Key::Escape, false);
  Step();
  EXPECT_EQ(field->text(), "old");
  // The typed letters go after the old text, one report each; cancelling then restores the start
  // text in one step and reports that as a change too.
  EXPECT_EQ(changes, (std::vector<std::string>{"olde", "older", "old"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"old (canceled)"}));
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(selected(), nullptr);
}

TEST_F(InputFieldInputTest, TheCharacterLimitCountsCodePoints) {
  field->characterLimit = 3;
  TapField();
  // The literal is split because a hex escape takes in every hex digit after it, so the a and b
  // would become part of \x80. The emoji is four bytes but one code point: it, a and b fill the
  // limit of 3, and the refused c and d report no change.
  Type(
      "\xF0\x9F\x98\x80"
      "ab"
      "cd");
  EXPECT_EQ(field->text(),
            "\xF0\x9F\x98\x80"
            "ab");
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(InputFieldInputTest, ContentTypesFilterAndMask) {
  field->SetContentType(ContentType::Pin);
  TapField();
  EXPECT_EQ(field->keyboard()->type, ScreenKeyboard::Type::Pin);
  EXPECT_TRUE(field->keyboard()->secure);
  Type("12a3");
  EXPECT_EQ(field->text(), "123");
  EXPECT_EQ(label->text(), "***");
  Type("\n");
  field->SetContentType(ContentType::Name);
  field->SetText("");
  TapField();
  // A letter at the start of a word is raised, while the n after the apostrophe stays as typed.
  Type("ann o'neil");
  EXPECT_EQ(field->text(), "Ann O'neil");
  EXPECT_EQ(label->text(), "Ann O'neil");
}

TEST_F(InputFieldInputTest, ValidatorsRunInOrderAndTheLastDecides) {
  std::vector<std::string> seen;
  field->SetContentType(ContentType::Alphanumeric);
  // Both validators get the character as typed, and only the last one's result is used, so the 0
  // returned here has no effect while another follows. It does not stop the chain either: seen
  // holds an entry from both for each character that passes the content rule.
  field->AddValidator([&](const std::string& text, int caret, char32_t c) -> char32_t {
    seen.push_back("first " + text + " " + std::to_string(caret) + " " + static_cast<char>(c));
    return 0;  // refuses everything, but is not last
  });
  const auto upper = field->AddValidator([&](const std::string&, int, char32_t c) -> char32_t {
    seen.push_back(std::string("second ") + static_cast<char>(c));
    return c == U'x' ? 0 : (c >= U'a' && c <= U'z' ? c - 32 : c);
  });
  TapField();
  Type("a-bx");  // "-" stops at the content rule, "x" at the last validator
  EXPECT_EQ(field->text(), "AB");
  EXPECT_EQ(seen, (std::vector<std::string>{"first  0 a", "second a", "first A 1 b", "second b", "first AB 2 x",
                                            "second x"}));
  field->RemoveValidator(upper);
  Type("c");  // now the refusing one is the last
  EXPECT_EQ(field->text(), "AB");
  field->ClearValidators();
  Type("c");
  EXPECT_EQ(field->text(), "ABc");
}

TEST_F(InputFieldInputTest, AValidatorOrListenerThatDestroysTheFieldEndsTheTyping) {
  // The text is "ab" when c arrives, so the field is destroyed while its own input is being
  // handled. The returned c must then not be inserted nor d looked at, and the reports stop at
  // "ab".
  field->AddValidator([&](const std::string& text, int, char32_t c) -> char32_t {
    if (text == "ab") Object::DestroyImmediate(field->sceneObject());
    return c;
  });
  TapField();
  Type("abcd");
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab"}));
  Step();

  // Builds a new field in place of the destroyed one but does not clear changes, so only the last
  // entry is checked below. The fixture's listener records "x" and the one added next destroys the
  // field; had y still been handled, the last entry would be "xy".
  SetUp();
  field->onValueChanged.AddListener([&](std::string) { Object::DestroyImmediate(field->sceneObject()); });
  TapField();
  Type("xyz");
  EXPECT_EQ(changes.back(), "x");
  Step();
}

TEST_F(InputFieldInputTest, ANonInteractableOrReadOnlyFieldTakesNothing) {
  field->SetInteractable(false);
  TapField();
  EXPECT_FALSE(field->isFocused());
  Type("a");
  EXPECT_EQ(field->text(), "");

  field->SetInteractable(true);
  field->readOnly = true;
  // Read-only still allows focus, unlike the non-interactable case above; only typing is refused.
  TapField();
  EXPECT_TRUE(field->isFocused());
  Type("a");
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(changes.empty());
}

TEST_F(InputFieldInputTest, AMultiLineFieldTakesReturnAsALineBreak) {
  field->multiLine = true;
  TapField();
  // The same return that ends a single-line edit is inserted here, so the field keeps its focus
  // and b lands on the second line.
  Type("a\nb");
  EXPECT_EQ(field->text(), "a\nb");
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(ends.empty());
}

}  // namespace
