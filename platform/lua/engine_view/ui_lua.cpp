// Script face of the UI controls and their events.
#include "lua/engine_view/ui_lua.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/event.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace lua {

namespace {

using namespace engine;

// What a script holds for `control.onX`: the control, weakly, and its
// event. The event lives inside the control, so it is only touched while
// the control is alive.
template <class... A>
struct EventHandle {
  Ref<Object> owner;
  Event<A...>* event = nullptr;

  Event<A...>& Get() const {
    Object* o = owner.Get();
    if (!o || !event) throw std::runtime_error("attempt to use the event of a destroyed control");
    return *event;
  }
};

template <class C, class... A>
auto HandleOf(Event<A...> C::*member) {
  return [member](C& control) { return EventHandle<A...>{Ref<Object>(&control), &(control.*member)}; };
}

template <class... A>
void BindEvent(State& state, const char* name) {
  using H = EventHandle<A...>;
  Class<H>(state, name)
      .Method("AddListener",
              [](H& h, Function fn) {
                if (!fn) throw std::runtime_error("AddListener needs a function");
                auto held = std::make_shared<Function>(std::move(fn));
                h.Get().AddListener([held](A... args) { held->TryCall(args...); });
              })
      .Method("RemoveAllListeners", [](H& h) { h.Get().RemoveAllListeners(); })
      .Method("Invoke", [](H& h, A... args) { h.Get().Invoke(args...); })
      .Property("listenerCount", [](H& h) { return h.Get().listenerCount(); })
      .Property("persistentCount", [](H& h) { return h.Get().GetPersistentEventCount(); });
}

}  // namespace

void BindUi(State& state) {
  BindEvent<>(state, "UIEvent");
  BindEvent<bool>(state, "UIEvent_bool");
  BindEvent<int>(state, "UIEvent_int");
  BindEvent<float>(state, "UIEvent_float");
  BindEvent<std::string>(state, "UIEvent_string");

  Class<Graphic>(state, "Graphic")
      .Base<Behaviour>()
      .Property("color", &Graphic::color)
      .Property("raycastTarget", &Graphic::raycastTarget);

  Class<Image>(state, "Image")
      .Base<Graphic>()
      .Property("sprite", &Image::sprite)
      .Property("type", &Image::type)
      .Property("fillMethod", &Image::fillMethod)
      .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .Enum<Image::Type>("Type", {{"Simple", Image::Type::Simple},
                                  {"Sliced", Image::Type::Sliced},
                                  {"Tiled", Image::Type::Tiled},
                                  {"Filled", Image::Type::Filled}})
      .Enum<Image::FillMethod>("FillMethod", {{"Horizontal", Image::FillMethod::Horizontal},
                                              {"Vertical", Image::FillMethod::Vertical},
                                              {"Radial90", Image::FillMethod::Radial90},
                                              {"Radial180", Image::FillMethod::Radial180},
                                              {"Radial360", Image::FillMethod::Radial360}});

  RegisterEnum(state, "TextAlign",
               {{"UpperLeft", 0},
                {"UpperCenter", 1},
                {"UpperRight", 2},
                {"MiddleLeft", 3},
                {"MiddleCenter", 4},
                {"MiddleRight", 5},
                {"LowerLeft", 6},
                {"LowerCenter", 7},
                {"LowerRight", 8}});
  static_assert(static_cast<int>(TextAlign::LowerRight) == 8);
  Class<Text>(state, "Text")
      .Base<Graphic>()
      .Property("text", &Text::text)
      .Property("fontSize", &Text::fontSize)
      .Property("alignment", &Text::alignment);

  Class<Control>(state, "Control")
      .Base<Behaviour>()
      .Property("interactable", &Control::interactable, &Control::SetInteractable)
      .Property("targetGraphic", &Control::targetGraphic)
      .Method("IsInteractable", &Control::IsInteractable);

  Class<Button>(state, "Button")
      .Base<Control>()
      .Property("onClick", HandleOf(&Button::onClick))
      .Method("Press", &Button::Press);

  Class<Toggle>(state, "Toggle")
      .Base<Control>()
      .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
      .Property("onValueChanged", HandleOf(&Toggle::onValueChanged))
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Method("Press", &Toggle::Press);

  Class<InputField>(state, "InputField")
      .Base<Control>()
      .Property(
          "text", [](InputField& f) { return f.text(); },
          [](InputField& f, std::string_view s) { f.SetText(s); })
      .Property("characterLimit", &InputField::characterLimit)
      .Property("textComponent", &InputField::textComponent)
      .Property("onValueChanged", HandleOf(&InputField::onValueChanged))
      .Property("onEndEdit", HandleOf(&InputField::onEndEdit))
      .Method("SetTextWithoutNotify", [](InputField& f, std::string_view s) { f.SetTextWithoutNotify(s); });

  Class<Dropdown>(state, "Dropdown")
      .Base<Control>()
      .Property("value", &Dropdown::value, &Dropdown::SetValue)
      .Property("captionText", &Dropdown::captionText)
      .Property("captionImage", &Dropdown::captionImage)
      .Property("optionCount", [](Dropdown& d) { return static_cast<int>(d.options.size()); })
      .Property("onValueChanged", HandleOf(&Dropdown::onValueChanged))
      .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
      .Method("AddOptions", [](Dropdown& d, std::vector<std::string> texts) { d.AddOptions(texts); })
      .Method("ClearOptions", &Dropdown::ClearOptions)
      .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
      // The text of the option at a 0-based position (nil outside the list).
      .Method("GetOptionText", [](Dropdown& d, int index) -> std::optional<std::string> {
        if (index < 0 || index >= static_cast<int>(d.options.size())) return std::nullopt;
        return d.options[static_cast<size_t>(index)].text;
      });

  Class<Slider>(state, "Slider")
      .Base<Control>()
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
      .Property("value", &Slider::value, &Slider::SetValue)
      .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
      .Property("onValueChanged", HandleOf(&Slider::onValueChanged))
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}

}  // namespace lua
