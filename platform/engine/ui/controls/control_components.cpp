/*
 * Describes the text entry, drop-down, scrollbar and scroll view to the component registry, so
 * that their data and calls can be reached by name. One entry point runs three helpers, and each
 * helper defines the enums or structs its components use before the components themselves. Inside
 * an entry the order of the chained calls matters wherever a setter reads other members: those
 * members have to be in place first. Where a change can raise an event, the property names two
 * setters, the quiet one before the notifying one.
 */
#include "engine/ui/controls/control_components.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/screen_keyboard.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/controls/scrollbar.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"

namespace engine {

namespace {

// `characterLimit` is a plain field, so setting it does not cut a text that is already there. With
// a limit of 4 in place "abcdef" is stored as "abcd"; if the limit came after the text, all six
// characters would stay. The `DeactivateInputField` lambda is there because a member pointer does
// not carry default arguments: calls made by name end the edit with `lostFocus` false, thus as
// Done.
void RegisterInputField() {
  // The names are paired with the enumerators by hand, so a new content type needs its own row
  // here to be known by name.
  DefineEnum<ContentType>("ContentType", {{"Standard", ContentType::Standard},
                                          {"IntegerNumber", ContentType::IntegerNumber},
                                          {"DecimalNumber", ContentType::DecimalNumber},
                                          {"Alphanumeric", ContentType::Alphanumeric},
                                          {"Name", ContentType::Name},
                                          {"EmailAddress", ContentType::EmailAddress},
                                          {"Password", ContentType::Password},
                                          {"Pin", ContentType::Pin}});
  // The label and the rules before the text, so that a loaded text shows at once.
  RegisterComponent<InputField, Control>()
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Property("contentType", &InputField::contentType, &InputField::SetContentType)
      .Field("multiLine", &InputField::multiLine)
      .Field("readOnly", &InputField::readOnly)
      .Property("text", &InputField::text, &InputField::SetTextWithoutNotify, &InputField::SetText)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .ScriptProperty("caretPosition", &InputField::caretPosition, &InputField::SetCaretPosition)
      .ScriptProperty("isFocused", &InputField::isFocused)
      .ScriptProperty("keyboard", &InputField::keyboard)
      .Method("SetText", [](InputField& f, std::string_view s) { f.SetText(s); })
      .Method("SetTextWithoutNotify", [](InputField& f, std::string_view s) { f.SetTextWithoutNotify(s); })
      .Method("ActivateInputField", &InputField::ActivateInputField)
      .Method("DeactivateInputField", [](InputField& f) { f.DeactivateInputField(); })
      .GlobalEnum<ContentType>();
}

// `Assign` ignores an index while `options` is empty, so a value of 2 set before the options would
// be lost and stay 0. Setting `options` directly does not touch the caption either; the
// `SetValueQuietly` that follows refreshes it, even when the index is unchanged. The member is
// called `listTemplate` because "template" is a C++ keyword, though its registered name is
// "template". The `AddOptions` lambda picks the overload that takes plain strings.
void RegisterDropdown() {
  // Defined ahead of the component because the `options` field is a vector of this struct.
  DefineStruct<Dropdown::OptionData>("OptionData", [](auto& s) {
    s.Field("text", &Dropdown::OptionData::text).Field("image", &Dropdown::OptionData::image);
  });
  // The options before the value, which is clamped to them.
  RegisterComponent<Dropdown, Control>()
      .Field("captionText", &Dropdown::captionText)
      .Field("captionImage", &Dropdown::captionImage)
      .Field("template", &Dropdown::listTemplate)
      .Field("itemText", &Dropdown::itemText)
      .Field("itemImage", &Dropdown::itemImage)
      .Field("options", &Dropdown::options)
      .Property("value", &Dropdown::value, &Dropdown::SetValueQuietly, &Dropdown::SetValue)
      .Field("onValueChanged", &Dropdown::onValueChanged)
      .ScriptProperty("optionCount", [](const Dropdown& d) { return static_cast<int>(d.options.size()); })
      .ScriptProperty("isShown", &Dropdown::isShown)
      .Method("SetValue", &Dropdown::SetValue)
      .Method("SetValueQuietly", &Dropdown::SetValueQuietly)
      .Method("AddOptions", [](Dropdown& d, const std::vector<std::string>& texts) { d.AddOptions(texts); })
      .Method("ClearOptions", &Dropdown::ClearOptions)
      .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
      .Method("Show", &Dropdown::Show)
      .Method("Hide", &Dropdown::Hide)
      // The text of the option at a 0-based position (nil outside the list).
      .Method("GetOptionText", [](Dropdown& d, int index) -> std::optional<std::string> {
        // The negative test has to come before the cast to size_t, which would turn -1 into a huge
        // position. With three options, 0 to 2 give a text and 3 gives nothing.
        if (index < 0 || index >= static_cast<int>(d.options.size())) return std::nullopt;
        return d.options[static_cast<size_t>(index)].text;
      });
  // Derives from Behaviour rather than Control, so no Control base is named. `Dropdown` fills in
  // both fields when it builds a list; an item whose index is left at -1 hides the list on a
  // click.
  RegisterComponent<DropdownItem>().Field("owner", &DropdownItem::owner).Field("index", &DropdownItem::index);
}

// The rect and scrollbar references are held behind getters that return raw pointers, so small
// lambdas wrap them in a Ref on the way out and unwrap them with `Get` on the way in. An empty
// reference therefore reaches the setter as null.
void RegisterScrolling() {
  // The enum is defined under the longer name "ScrollbarDirection", while the component offers it
  // as "Direction". Keep the two apart when renaming either.
  DefineEnum<Scrollbar::Direction>("ScrollbarDirection", {{"LeftToRight", Scrollbar::Direction::LeftToRight},
                                                          {"RightToLeft", Scrollbar::Direction::RightToLeft},
                                                          {"BottomToTop", Scrollbar::Direction::BottomToTop},
                                                          {"TopToBottom", Scrollbar::Direction::TopToBottom}});
  // The handle and direction before the value and size it shows.
  RegisterComponent<Scrollbar, Control>()
      .Property(
          "handleRect", [](const Scrollbar& b) { return Ref<UiRect>(b.handleRect()); },
          [](Scrollbar& b, Ref<UiRect> r) { b.SetHandleRect(r.Get()); })
      .Property("direction", &Scrollbar::direction, &Scrollbar::SetDirection)
      .Property("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps)
      .Property("size", &Scrollbar::size, &Scrollbar::SetSize)
      .Property("value", &Scrollbar::value, &Scrollbar::SetValueQuietly, &Scrollbar::SetValue)
      .Field("onValueChanged", &Scrollbar::onValueChanged)
      .Method("SetValue", &Scrollbar::SetValue)
      .Method("SetValueQuietly", &Scrollbar::SetValueQuietly)
      .Enum<Scrollbar::Direction>("Direction");

  DefineEnum<ScrollView::MovementType>("MovementType", {{"Unrestricted", ScrollView::MovementType::Unrestricted},
                                                        {"Elastic", ScrollView::MovementType::Elastic},
                                                        {"Clamped", ScrollView::MovementType::Clamped}});
  // Unlike the scrollbar, the scroll view names no Control base. Its settings go through `Field`
  // and `Property`, while what changes as it scrolls, such as velocity, dragging and the
  // normalized positions, goes through `ScriptProperty`.
  RegisterComponent<ScrollView>()
      .Field("content", &ScrollView::content)
      .Field("viewport", &ScrollView::viewport)
      .Field("horizontal", &ScrollView::horizontal)
      .Field("vertical", &ScrollView::vertical)
      .Field("movementType", &ScrollView::movementType)
      .Field("elasticity", &ScrollView::elasticity)
      .Field("inertia", &ScrollView::inertia)
      .Field("decelerationRate", &ScrollView::decelerationRate)
      .Field("scrollSensitivity", &ScrollView::scrollSensitivity)
      .Property(
          "horizontalScrollbar", [](const ScrollView& v) { return Ref<Scrollbar>(v.horizontalScrollbar()); },
          [](ScrollView& v, Ref<Scrollbar> b) { v.SetHorizontalScrollbar(b.Get()); })
      .Property(
          "verticalScrollbar", [](const ScrollView& v) { return Ref<Scrollbar>(v.verticalScrollbar()); },
          [](ScrollView& v, Ref<Scrollbar> b) { v.SetVerticalScrollbar(b.Get()); })
      .Field("onValueChanged", &ScrollView::onValueChanged)
      .ScriptProperty("velocity", &ScrollView::velocity, &ScrollView::SetVelocity)
      .ScriptProperty("normalizedPosition", &ScrollView::normalizedPosition,
                      [](ScrollView& v, Vector2 p) { v.SetNormalizedPosition(p); })
      .ScriptProperty("horizontalNormalizedPosition", &ScrollView::horizontalNormalizedPosition,
                      &ScrollView::SetHorizontalNormalizedPosition)
      .ScriptProperty("verticalNormalizedPosition", &ScrollView::verticalNormalizedPosition,
                      &ScrollView::SetVerticalNormalizedPosition)
      .ScriptProperty("dragging", &ScrollView::dragging)
      .Method("StopMovement", &ScrollView::StopMovement)
      .Enum<ScrollView::MovementType>("MovementType");
}

}  // namespace

// Control has to be registered first because the InputField, Dropdown and Scrollbar entries name
// it as their base. None of the three helpers refers to a type that another one registers, so
// their order among themselves is free.
void RegisterEditAndScrollControls() {
  RegisterInputField();
  RegisterDropdown();
  RegisterScrolling();
}

}  // namespace engine
