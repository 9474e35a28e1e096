/*
 * Describes the UI controls to the component registry: the names under which templates and scripts
 * reach their fields, properties, methods and enums. RegisterUiComponents() is the entry point and
 * runs four registration steps once per process, the engine's own components first. Inside
 * RegisterControls() the enum tables come before the components whose fields use them, and each
 * base type comes before the types that name it as their base. A member is bound either straight
 * to its storage with Field or through a getter and setter with Property.
 */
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
#include "engine/ui/controls/control_descriptions.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/text/text.h"
#include "engine/ui/controls/toggle.h"

namespace engine {

namespace {

// One description per control: templates, copies, scripts and listeners
// all read it. Loading or copying a control sets its state without notice
// (its listeners would otherwise hear about values nobody changed); events
// are registered last, so a copy gets its listeners after its values.
void RegisterControls() {
  // DefineEnum fills EnumInfo<E>::table, which ValueTypeOf reads to describe an enum field. While
  // that table is null ValueTypeOf throws, so the three enums stand ahead of the components here.
  // Templates store the quoted names, so renaming one breaks the templates that use it.
  DefineEnum<Image::Type>("ImageType", {{"Simple", Image::Type::Simple},
                                        {"Sliced", Image::Type::Sliced},
                                        {"Tiled", Image::Type::Tiled},
                                        {"Filled", Image::Type::Filled}});
  DefineEnum<Image::FillMethod>("FillMethod", {{"Horizontal", Image::FillMethod::Horizontal},
                                               {"Vertical", Image::FillMethod::Vertical},
                                               {"Radial90", Image::FillMethod::Radial90},
                                               {"Radial180", Image::FillMethod::Radial180},
                                               {"Radial360", Image::FillMethod::Radial360}});
  // An enumerator added to TextAlign needs an entry here too, or templates cannot name it and
  // NameOf returns null for it.
  DefineEnum<TextAlign>("TextAlign", {{"UpperLeft", TextAlign::UpperLeft},
                                        {"UpperCenter", TextAlign::UpperCenter},
                                        {"UpperRight", TextAlign::UpperRight},
                                        {"MiddleLeft", TextAlign::MiddleLeft},
                                        {"MiddleCenter", TextAlign::MiddleCenter},
                                        {"MiddleRight", TextAlign::MiddleRight},
                                        {"LowerLeft", TextAlign::LowerLeft},
                                        {"LowerCenter", TextAlign::LowerCenter},
                                        {"LowerRight", TextAlign::LowerRight}});
  RegisterComponent<Graphic>().Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  // fillAmount goes through SetFillAmount both as a property and as a method, so no write made
  // through the registry bypasses the setter. The sprite, type and fillMethod entries are plain
  // members written directly.
  RegisterComponent<Image, Graphic>()
      .Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .Method("SetFillAmount", &Image::SetFillAmount)
      .Enum<Image::Type>("Type")
      .Enum<Image::FillMethod>("FillMethod");
  // SetText assigns the same member the "text" field exposes, so both ways of changing a text have
  // one effect.
  RegisterComponent<Text, Graphic>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Method("SetText", [](Text& t, const std::string& s) { t.text = s; })
      .GlobalEnum<TextAlign>();

  // Button, Toggle and Slider below name Control as their base, so it is registered ahead of them.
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
  // Callers on other threads wait here until the first run has finished, so nobody returns to a
  // half-filled registry. If a step throws, the flag stays unset and the next call starts again
  // from the first step.
  std::call_once(once, [] {
    RegisterEngineComponents();
    RegisterControls();
    RegisterEditAndScrollControls();
    RegisterCanvasComponents();
  });
}

}  // namespace engine
