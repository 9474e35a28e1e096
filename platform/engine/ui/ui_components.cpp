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
#include "engine/ui/graphics/mask.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/text/text.h"
#include "engine/ui/controls/toggle.h"

namespace engine {

namespace {

// Rectangles are written [x, y, width, height].
Vector4 RectToVector(Rect r) { return {r.x, r.y, r.width, r.height}; }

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

  // The material as set (none: the default), so a copy keeps "none".
  RegisterComponent<Graphic>()
      .Property("color", &Graphic::color, &Graphic::SetColor)
      .Property("material", &Graphic::customMaterial, &Graphic::SetMaterial)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .ScriptProperty("defaultMaterial", &Graphic::defaultMaterial)
      .ScriptProperty("materialForRendering", &Graphic::materialForRendering)
      .Method("SetAllDirty", &Graphic::SetAllDirty)
      .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .Method("SetMaterialDirty", &Graphic::SetMaterialDirty);
  // The fill method before the origin, which is taken modulo its origins.
  RegisterComponent<Image, Graphic>()
      .Property("sprite", &Image::sprite, &Image::SetSprite)
      .Property("type", &Image::type, &Image::SetType)
      .Property("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)
      .Property("fillCenter", &Image::fillCenter, &Image::SetFillCenter)
      .Property("fillMethod", &Image::fillMethod, &Image::SetFillMethod)
      .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .Property("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise)
      .Property("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin)
      .Method("SetFillAmount", &Image::SetFillAmount)
      .Method("SetNativeSize", &Image::SetNativeSize)
      .Enum<Image::Type>("Type")
      .Enum<Image::FillMethod>("FillMethod");
  RegisterComponent<RawImage, Graphic>()
      .Property("texture", &RawImage::texture, &RawImage::SetTexture)
      .Property("uvRect", [](const RawImage& r) { return RectToVector(r.uvRect()); },
                [](RawImage& r, Vector4 v) { r.SetUvRect({v.x, v.y, v.z, v.w}); })
      .Method("SetNativeSize", &RawImage::SetNativeSize);
  RegisterComponent<Mask, Behaviour>().Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic);
  RegisterComponent<RectMask, Behaviour>();
  RegisterComponent<Text, Graphic>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Method("SetText", [](Text& t, const std::string& s) { t.text = s; })
      .GlobalEnum<TextAlign>();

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
