// The UI controls driven directly: values, clamping, events that fire only
// on change, and user actions that need an active, interactable control.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Drives single controls through their own calls, with no pointer or touch, and checks the value
// read back, the listener calls and any linked text or image. Tests build their controls with Make
// and hook listeners that append to a local vector or bump a counter. The expected lists cover a
// whole run of calls, so adding or moving one call shifts what later lines expect. Setters model
// code changing a value; Press, Type, EndEdit and Choose model the user and return whether the
// action was taken.
class ControlsTest : public testsupport::PlayerTest {
 protected:
  template <class C>
  C* Make(const char* name) {
    return SceneObject::Create(name, true)->AddComponent<C>();
  }
};

TEST_F(ControlsTest, ImageFillAmountStaysWithinZeroToOne) {
  struct Case {
    float given, expected;
  };
  // NaN has its own row because every ordered comparison with it is false, so a plain pair of
  // range checks could let it through.
  const Case cases[] = {{0.25f, 0.25f},
                        {0, 0},
                        {1, 1},
                        {-0.5f, 0},
                        {1.5f, 1},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 1}};
  // One image serves every row, so a row also shows that bad input is clamped and not ignored: NaN
  // comes after 1 and must still read 0.
  auto* image = Make<Image>("Bar");
  EXPECT_EQ(image->fillAmount(), 1);
  for (const Case& c : cases) {
    image->SetFillAmount(c.given);
    EXPECT_EQ(image->fillAmount(), c.expected) << "given " << c.given;
  }
}

// A control only takes a user's action while active, enabled and interactable.
TEST_F(ControlsTest, UserActionsNeedAnActiveInteractableControl) {
  auto* button = Make<Button>("Enter");
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  EXPECT_TRUE(button->Press());
  EXPECT_EQ(clicks, 1);

  // Each condition is switched off alone and the one before it restored first, so every refusal
  // has a single cause.
  button->SetInteractable(false);
  EXPECT_FALSE(button->Press());
  button->SetInteractable(true);
  button->SetEnabled(false);
  EXPECT_FALSE(button->Press());
  button->SetEnabled(true);
  button->sceneObject()->SetActive(false);
  EXPECT_FALSE(button->Press());
  EXPECT_EQ(clicks, 1);
  // Code may still invoke the event itself.
  button->onClick.Invoke();
  EXPECT_EQ(clicks, 2);

  auto* toggle = Make<Toggle>("Box");
  auto* field = Make<InputField>("Field");
  auto* list = Make<Dropdown>("List");
  // With two options, Choose(1) would be a real change, so a value still at 0 below shows it was
  // refused.
  list->AddOptions(std::vector<std::string>{"a", "b"});
  toggle->SetInteractable(false);
  field->SetInteractable(false);
  list->SetInteractable(false);
  EXPECT_FALSE(toggle->Press());
  // A new toggle starts on, so a press that got through would have turned it off.
  EXPECT_TRUE(toggle->isOn());
  EXPECT_FALSE(field->Type("x"));
  EXPECT_FALSE(field->EndEdit());
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(list->Choose(1));
  EXPECT_EQ(list->value(), 0);
}

TEST_F(ControlsTest, ToggleReportsOnlyChanges) {
  auto* toggle = Make<Toggle>("Box");
  std::vector<bool> seen;
  toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  EXPECT_TRUE(toggle->isOn());
  toggle->SetIsOn(true);  // unchanged
  toggle->SetIsOn(false);
  // Turns the toggle back on without telling the listener. The press that follows therefore goes
  // from on to off, which gives the second false in the list; the last press gives the true.
  toggle->SetIsOnQuietly(true);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(toggle->Press());
  EXPECT_FALSE(toggle->isOn());
  toggle->Press();
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
}

TEST_F(ControlsTest, InputFieldReportsChangesAndShowsItsText) {
  auto* field = Make<InputField>("Field");
  auto* label = Make<Text>("Label");
  field->textComponent = label;
  std::vector<std::string> changes, ends;
  field->onValueChanged.AddListener([&](std::string s) { changes.push_back(s); });
  field->onEndEdit.AddListener([&](std::string s) { ends.push_back(s); });

  field->SetText("abc");
  field->SetText("abc");  // unchanged
  EXPECT_EQ(label->text(), "abc");
  // Replaces the text and the label but adds nothing to `changes`. Typing then appends to "q" one
  // character at a time, hence "qr" and "qrs" with no "q" before them.
  field->SetTextWithoutNotify("q");
  EXPECT_EQ(label->text(), "q");
  EXPECT_TRUE(field->Type("rs"));
  EXPECT_TRUE(field->EndEdit());
  EXPECT_EQ(changes, (std::vector<std::string>{"abc", "qr", "qrs"}));  // one per typed character
  EXPECT_EQ(ends, (std::vector<std::string>{"qrs"}));
  EXPECT_EQ(label->text(), "qrs");
}

TEST_F(ControlsTest, InputFieldCutsToTheCharacterLimit) {
  struct Case {
    int limit;
    std::string given, expected;
  };
  // The limit counts code points, not bytes. The fifth row holds characters of 2, 3 and 4 bytes,
  // so a limit of 2 keeps the first 5 of its 9 bytes.
  const Case cases[] = {
      {0, "unlimited text", "unlimited text"},
      {-3, "negative means none", "negative means none"},
      {4, "abcdef", "abcd"},
      {4, "abc", "abc"},
      {2, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC"},  // whole code points only
      {1, "\xF0\x9F\x98\x80z", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    auto* field = Make<InputField>("Field");
    field->characterLimit = c.limit;
    field->SetText(c.given);
    EXPECT_EQ(field->text(), c.expected) << "limit " << c.limit;
  }

  // Typing into a full field changes nothing and reports nothing; each
  // character that goes in is reported.
  auto* field = Make<InputField>("Full");
  field->characterLimit = 3;
  int changes = 0;
  field->onValueChanged.AddListener([&](std::string) { ++changes; });
  // "ab" makes two changes, "cd" has room only for its "c", and "e" has none: three reports in
  // all.
  field->Type("ab");
  field->Type("cd");
  field->Type("e");
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(changes, 3);
}

TEST_F(ControlsTest, DropdownClampsItsValueAndShowsTheSelection) {
  auto* list = Make<Dropdown>("List");
  auto* caption = Make<Text>("Caption");
  list->captionText = caption;
  std::vector<int> seen;
  list->onValueChanged.AddListener([&](int v) { seen.push_back(v); });

  list->SetValue(2);  // no options yet: ignored
  EXPECT_EQ(list->value(), 0);
  // Adding the first options fills the caption for value 0 at once, with no report: `seen` below
  // starts at 1.
  list->AddOptions(std::vector<std::string>{"ann", "ben", "qa"});
  EXPECT_EQ(caption->text(), "ann");

  struct Case {
    int given, expected;
  };
  // Starting from 0, the repeated 1 and the 0 after -4 change nothing. Reports carry the clamped
  // value, so 7 arrives as 2.
  const Case cases[] = {{1, 1}, {1, 1}, {7, 2}, {-4, 0}, {0, 0}, {2, 2}};
  for (const Case& c : cases) {
    list->SetValue(c.given);
    EXPECT_EQ(list->value(), c.expected) << "given " << c.given;
    EXPECT_EQ(caption->text(), list->options[static_cast<size_t>(c.expected)].text);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 2}));

  // Moves the selection off 0 in silence, so that Choose(0) is a change again and has something to
  // report.
  list->SetValueQuietly(1);
  EXPECT_EQ(caption->text(), "ben");
  EXPECT_TRUE(list->Choose(0));
  EXPECT_EQ(seen.back(), 0);

  // An option changed in place shows after RefreshShownValue.
  list->options[0].text = "renamed";
  EXPECT_EQ(caption->text(), "ann");
  list->RefreshShownValue();
  EXPECT_EQ(caption->text(), "renamed");

  list->SetValue(2);
  // Emptied after SetValue has reported 2, so whatever shows up here would come from ClearOptions.
  // The value drops from 2 to 0 without a report.
  seen.clear();
  list->ClearOptions();
  EXPECT_EQ(list->value(), 0);
  EXPECT_EQ(caption->text(), "");
  EXPECT_TRUE(seen.empty());
}

TEST_F(ControlsTest, DropdownCaptionImageShowsTheOptionImage) {
  auto* list = Make<Dropdown>("List");
  auto* icon = Make<Image>("Icon");
  list->captionImage = icon;
  auto sprite = Sprite::Create(std::make_shared<Texture>(4, 4), Rect{0, 0, 4, 4});
  ASSERT_TRUE(sprite);
  // An option without a sprite disables the caption image as well as clearing it; choosing one
  // with a sprite enables it again.
  list->AddOptions(std::vector<Dropdown::OptionData>{{"plain", nullptr}, {"coin", sprite}});
  EXPECT_EQ(icon->sprite(), nullptr);
  EXPECT_FALSE(icon->enabled());
  list->SetValue(1);
  EXPECT_EQ(icon->sprite(), sprite);
  EXPECT_TRUE(icon->enabled());
}

TEST_F(ControlsTest, SliderClampsRoundsAndReportsChanges) {
  auto* slider = Make<Slider>("Volume");
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

  slider->SetValue(0.5f);
  slider->SetValue(3);  // clamped to 1
  slider->SetValue(1);  // unchanged
  slider->SetValue(-2);
  slider->SetValue(std::numeric_limits<float>::quiet_NaN());  // reads as the minimum: unchanged
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1, 0}));

  // The maximum goes up first, so that the new minimum of 2 still leaves a range. Widening leaves
  // the value at 0 and reports nothing; raising the minimum moves it to 2 and does report.
  slider->SetMaxValue(10);
  slider->SetMinValue(2);  // moves the value up to the new minimum
  EXPECT_EQ(slider->value(), 2);
  // Half of the range 2 to 10: 2 + 0.5 * 8 = 6.
  slider->SetNormalizedValue(0.5f);
  EXPECT_EQ(slider->value(), 6);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
  slider->SetValue(4.5f);
  // Turning rounding on rounds the current value too, and reports it: 4.5 becomes 4, while 5.5
  // below becomes 6.
  slider->SetWholeNumbers(true);  // halves round to even
  EXPECT_EQ(slider->value(), 4);
  slider->SetValue(5.5f);
  EXPECT_EQ(slider->value(), 6);
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1, 0, 2, 6, 4.5f, 4, 6}));

  slider->SetValueQuietly(9);
  EXPECT_EQ(slider->value(), 9);
  EXPECT_EQ(seen.size(), 8u);

  // Minimum and maximum are now both 10. The normalized value would be 0 divided by 0, and must
  // read as 0.
  slider->SetMinValue(10);  // empty range
  EXPECT_EQ(slider->value(), 10);
  EXPECT_EQ(slider->normalizedValue(), 0);
}

}  // namespace
