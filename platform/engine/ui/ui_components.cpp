#include "engine/ui/ui_components.h"

#include <mutex>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_components.h"
#include "engine/ui/control.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace engine {

namespace {

// Loading or copying a control sets its state without notice (its
// listeners would otherwise hear about values nobody changed); events are
// registered last, so a copy gets its listeners after its values.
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
  DefineEnum<TextAlign>("TextAlign", {{"UpperLeft", TextAlign::UpperLeft},
                                        {"UpperCenter", TextAlign::UpperCenter},
                                        {"UpperRight", TextAlign::UpperRight},
                                        {"MiddleLeft", TextAlign::MiddleLeft},
                                        {"MiddleCenter", TextAlign::MiddleCenter},
                                        {"MiddleRight", TextAlign::MiddleRight},
                                        {"LowerLeft", TextAlign::LowerLeft},
                                        {"LowerCenter", TextAlign::LowerCenter},
                                        {"LowerRight", TextAlign::LowerRight}});
  DefineStruct<Dropdown::OptionData>("OptionData", [](auto& s) {
    s.Field("text", &Dropdown::OptionData::text).Field("image", &Dropdown::OptionData::image);
  });

  RegisterComponent<Graphic>().Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  RegisterComponent<Image, Graphic>()
      .Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .Method("SetFillAmount", &Image::SetFillAmount);
  RegisterComponent<Text, Graphic>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Method("SetText", [](Text& t, const std::string& s) { t.text = s; });

  RegisterComponent<Control>()
      .Property("interactable", &Control::interactable, &Control::SetInteractable)
      .Field("targetGraphic", &Control::targetGraphic)
      .Method("SetInteractable", &Control::SetInteractable);
  RegisterComponent<Button, Control>().Field("onClick", &Button::onClick).Method("Press", &Button::Press);
  RegisterComponent<Toggle, Control>()
      .Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Method("SetIsOn", &Toggle::SetIsOn)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
  // The label before the text, so that a loaded text shows at once.
  RegisterComponent<InputField, Control>()
      .Field("textComponent", &InputField::textComponent)
      .Field("characterLimit", &InputField::characterLimit)
      .Property(
          "text", [](const InputField& f) { return f.text(); },
          [](InputField& f, const std::string& s) { f.SetTextWithoutNotify(s); })
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Method("SetText", [](InputField& f, const std::string& s) { f.SetText(s); });
  // The options before the value, which is clamped to them.
  RegisterComponent<Dropdown, Control>()
      .Field("captionText", &Dropdown::captionText)
      .Field("captionImage", &Dropdown::captionImage)
      .Field("options", &Dropdown::options)
      .Property("value", &Dropdown::value, &Dropdown::SetValueWithoutNotify)
      .Field("onValueChanged", &Dropdown::onValueChanged)
      .Method("SetValue", &Dropdown::SetValue)
      .Method("ClearOptions", &Dropdown::ClearOptions)
      .Method("RefreshShownValue", &Dropdown::RefreshShownValue);
  // The range before the value, which is clamped to it.
  RegisterComponent<Slider, Control>()
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
      .Property("value", &Slider::value, &Slider::SetValueWithoutNotify)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Method("SetValue", &Slider::SetValue);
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
