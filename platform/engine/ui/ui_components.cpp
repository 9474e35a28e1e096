#include "engine/ui/ui_components.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/canvas_components.h"
#include "engine/ui/controls/control.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/text/text.h"
#include "engine/ui/text/text_components.h"
#include "engine/ui/controls/toggle.h"

namespace engine {

namespace {

// One description per control: templates, copies, scripts and listeners
// all read it. Loading or copying a control sets its state without notice
// (its listeners would otherwise hear about values nobody changed); events
// are registered last, so a copy gets its listeners after its values.
void RegisterControls() {
  DefineEnum<Image::Type>("ImageType", {{"Simple", Image::Type::Simple},
                                        {"Sliced", Image::Type::Sliced},
                                        {"Tiled", Image::Type::Tiled},
                                        {"Filled", Image::Type::Filled}});
  DefineEnum<Image::FillMethod>("FillMethod", {{"Horizontal", Image::FillMethod::Horizontal},
                                               {"Vertical", Image::FillMethod::Vertical},
                                               {"Radial90", Image::FillMethod::Radial90},
                                               {"Radial180", Image::FillMethod::Radial180},
                                               {"Radial360", Image::FillMethod::Radial360}});
  DefineStruct<Dropdown::OptionData>("OptionData", [](auto& s) {
    s.Field("text", &Dropdown::OptionData::text).Field("image", &Dropdown::OptionData::image);
  });

  RegisterComponent<Graphic>().Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  RegisterComponent<Image, Graphic>()
      .Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .Method("SetFillAmount", &Image::SetFillAmount)
      .Enum<Image::Type>("Type")
      .Enum<Image::FillMethod>("FillMethod");
  RegisterTextComponents();

  RegisterComponent<Control>()
      .Property("interactable", &Control::interactable, &Control::SetInteractable)
      .Field("targetGraphic", &Control::targetGraphic)
      .Method("SetInteractable", &Control::SetInteractable)
      .Method("IsInteractable", &Control::IsInteractable);
  RegisterComponent<Button, Control>().Field("onClick", &Button::onClick).Method("Press", &Button::Press);
  // Scripts setting a value tell the listeners, as a user would.
  RegisterComponent<Toggle, Control>()
      .Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify, &Toggle::SetIsOn)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Method("SetIsOn", &Toggle::SetIsOn)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Method("Press", &Toggle::Press);
  // The label before the text, so that a loaded text shows at once.
  RegisterComponent<InputField, Control>()
      .Field("textComponent", &InputField::textComponent)
      .Field("characterLimit", &InputField::characterLimit)
      .Property("text", &InputField::text, &InputField::SetTextWithoutNotify, &InputField::SetText)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Method("SetText", [](InputField& f, std::string_view s) { f.SetText(s); })
      .Method("SetTextWithoutNotify", [](InputField& f, std::string_view s) { f.SetTextWithoutNotify(s); });
  // The options before the value, which is clamped to them.
  RegisterComponent<Dropdown, Control>()
      .Field("captionText", &Dropdown::captionText)
      .Field("captionImage", &Dropdown::captionImage)
      .Field("options", &Dropdown::options)
      .Property("value", &Dropdown::value, &Dropdown::SetValueWithoutNotify, &Dropdown::SetValue)
      .Field("onValueChanged", &Dropdown::onValueChanged)
      .ScriptProperty("optionCount", [](const Dropdown& d) { return static_cast<int>(d.options.size()); })
      .Method("SetValue", &Dropdown::SetValue)
      .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
      .Method("AddOptions", [](Dropdown& d, const std::vector<std::string>& texts) { d.AddOptions(texts); })
      .Method("ClearOptions", &Dropdown::ClearOptions)
      .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
      // The text of the option at a 0-based position (nil outside the list).
      .Method("GetOptionText", [](Dropdown& d, int index) -> std::optional<std::string> {
        if (index < 0 || index >= static_cast<int>(d.options.size())) return std::nullopt;
        return d.options[static_cast<size_t>(index)].text;
      });
  // The range before the value, which is clamped to it.
  RegisterComponent<Slider, Control>()
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
      .Property("value", &Slider::value, &Slider::SetValueWithoutNotify, &Slider::SetValue)
      .Field("onValueChanged", &Slider::onValueChanged)
      .ScriptProperty("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
      .Method("SetValue", &Slider::SetValue)
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}

}  // namespace

void RegisterUiComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterEngineComponents();
    RegisterControls();
    RegisterCanvasComponents();
  });
}

}  // namespace engine
