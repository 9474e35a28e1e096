/*
 * Describes the UI component types to the component registry by name, pairing each name with a
 * getter and setter, a member pointer, a method or a small lambda. RegisterUiComponents is the way
 * in: it has the engine's components registered, then hands over a table of registration functions
 * that starts with RegisterControls. Within RegisterControls a base described here comes before
 * the types that name it, and enums and structs come before the components that use them. The
 * order of calls inside a component matters as well, because a value that limits another has to be
 * in place first.
 */
#include "engine/ui/ui_components.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/templates/component_module.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/animation/animation_components.h"
#include "engine/ui/canvas_components.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/control.h"
#include "engine/ui/controls/control_components.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/controls/toggle_group.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/mask.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/text/text.h"
#include "engine/ui/text/text_components.h"
#include "engine/ui_rect.h"

namespace engine {

namespace {

// Rectangles are written [x, y, width, height].
Vector4 RectToVector(Rect r) { return {r.x, r.y, r.width, r.height}; }

// One description per control: templates, copies, scripts and listeners
// all read it. Loading or copying a control sets its state without notice
// (its listeners would otherwise hear about values nobody changed); events
// are registered last, so a copy gets its listeners after its values.
void RegisterControls() {
  // The strings are the names used outside the C++ code and stand apart from the enumerators:
  // renaming an enumerator need not touch them, while changing a string changes what templates and
  // scripts have to write. Image offers this enum again below under the shorter name Type.
  DefineEnum<Image::Type>("ImageType", {{"Simple", Image::Type::Simple},
                                        {"Sliced", Image::Type::Sliced},
                                        {"Tiled", Image::Type::Tiled},
                                        {"Filled", Image::Type::Filled}});
  // Only the three radial methods produce triangles in AddRadialFill, which returns without adding
  // any for Horizontal and Vertical. The fill amount is a share of the method's whole turn, so 0.5
  // sweeps 45 degrees for Radial90 and 180 degrees for Radial360.
  DefineEnum<Image::FillMethod>("FillMethod", {{"Horizontal", Image::FillMethod::Horizontal},
                                               {"Vertical", Image::FillMethod::Vertical},
                                               {"Radial90", Image::FillMethod::Radial90},
                                               {"Radial180", Image::FillMethod::Radial180},
                                               {"Radial360", Image::FillMethod::Radial360}});
  // The material as set (none: the default), so a copy keeps "none".
  RegisterComponent<Graphic>()
      .Property("color", &Graphic::color, &Graphic::SetColor)
      .Property("material", &Graphic::customMaterial, &Graphic::SetMaterial)
      .Field("hitTarget", &Graphic::hitTarget)
      .ScriptProperty("defaultMaterial", &Graphic::defaultMaterial)
      .ScriptProperty("materialForRendering", &Graphic::materialForRendering)
      .Method("MarkAllDirty", &Graphic::MarkAllDirty)
      .Method("MarkMeshDirty", &Graphic::MarkMeshDirty)
      .Method("MarkMaterialDirty", &Graphic::MarkMaterialDirty);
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
  // Colour, material and hit target come with Graphic, named as the base, so only what RawImage
  // adds is listed. The texture goes through SetTexture, which returns early for the texture
  // already held and then marks nothing dirty.
  RegisterComponent<RawImage, Graphic>()
      .Property("texture", &RawImage::texture, &RawImage::SetTexture)
      .Property(
          "uvRect", [](const RawImage& r) { return RectToVector(r.uvRect()); },
          [](RawImage& r, Vector4 v) {
            // The inverse of RectToVector: z and w are the width and height, not the far corner.
            // The value [0.5, 0, 0.5, 1] therefore selects the right half of the texture.
            r.SetUvRect({v.x, v.y, v.z, v.w});
          })
      .Method("SetNativeSize", &RawImage::SetNativeSize);
  // Bound through its setter and not as a plain field, so that a write from a template or script
  // runs SetShowMaskGraphic just as a call from C++ would.
  RegisterComponent<Mask, Behaviour>().Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic);
  // Adds no settings of its own, but needs an entry to be known to the registry as a component.
  RegisterComponent<RectMask, Behaviour>();
  // Runs inside this module, after Graphic is described and before the controls, and so has no row
  // of its own in kUiModules.
  RegisterTextComponents();

  DefineEnum<Control::Transition>("ControlTransition",
                                  {{"None", Control::Transition::None}, {"ColorTint", Control::Transition::ColorTint}});
  // These names are for reading: Control offers currentState through a getter with no setter, so a
  // script can compare the state but has no way here to assign it.
  DefineEnum<Control::State>("ControlState", {{"Normal", Control::State::Normal},
                                              {"Highlighted", Control::State::Highlighted},
                                              {"Pressed", Control::State::Pressed},
                                              {"Selected", Control::State::Selected},
                                              {"Disabled", Control::State::Disabled}});
  // Has to precede the Slider entry below, which has a property of this type and offers the enum
  // under the name Direction.
  DefineEnum<Slider::Direction>("SliderDirection", {{"LeftToRight", Slider::Direction::LeftToRight},
                                                    {"RightToLeft", Slider::Direction::RightToLeft},
                                                    {"BottomToTop", Slider::Direction::BottomToTop},
                                                    {"TopToBottom", Slider::Direction::TopToBottom}});
  // Field binds the member itself, so a write stores the value and no setter of CanvasGroup runs.
  // A member that must react to being changed needs Property with a setter, as interactable has on
  // Control.
  RegisterComponent<CanvasGroup>()
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksHits", &CanvasGroup::blocksHits)
      .Field("overridesParents", &CanvasGroup::overridesParents);
  // Described before Button, Toggle and Slider, which name Control as their base and list only
  // what they add to it. The colours and the transition are plain fields, while interactable goes
  // through SetInteractable both as a property and as a method.
  RegisterComponent<Control>()
      .Property("interactable", &Control::interactable, &Control::SetInteractable)
      .Field("targetGraphic", &Control::targetGraphic)
      .Field("transition", &Control::transition)
      .Field("normalColor", &Control::normalColor)
      .Field("highlightedColor", &Control::highlightedColor)
      .Field("pressedColor", &Control::pressedColor)
      .Field("selectedColor", &Control::selectedColor)
      .Field("disabledColor", &Control::disabledColor)
      .ScriptProperty("currentState", &Control::currentState)
      .Method("Select", &Control::Select)
      .Enum<Control::Transition>("Transition")
      .Enum<Control::State>("State")
      .Method("SetInteractable", &Control::SetInteractable)
      .Method("IsInteractable", &Control::IsInteractable);
  // Press is offered as a method, so a script can set off a button without a pointer event. The
  // colours, the transition and the interactable flag come from Control.
  RegisterComponent<Button, Control>().Field("onClick", &Button::onClick).Method("Press", &Button::Press);
  // Scripts setting a value tell the listeners, as a user would.
  RegisterComponent<ToggleGroup>()
      .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
      .ScriptProperty("anyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
  // The group before the state, so that a loaded toggle that is on turns
  // the others of its group off.
  RegisterComponent<Toggle, Control>()
      .Property(
          "group", [](const Toggle& t) { return Ref<ToggleGroup>(t.group()); },
          [](Toggle& t, const Ref<ToggleGroup>& g) { t.SetGroup(g.Get()); })
      .Field("graphic", &Toggle::graphic)
      .Property("isOn", &Toggle::isOn, &Toggle::SetIsOnQuietly, &Toggle::SetIsOn)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Method("SetIsOn", &Toggle::SetIsOn)
      .Method("SetIsOnQuietly", &Toggle::SetIsOnQuietly)
      .Method("Press", &Toggle::Press);
  // The range before the value, which is clamped to it.
  RegisterComponent<Slider, Control>()
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Property("direction", &Slider::direction, &Slider::SetDirection)
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
      .Property("value", &Slider::value, &Slider::SetValueQuietly, &Slider::SetValue)
      .Field("onValueChanged", &Slider::onValueChanged)
      .ScriptProperty("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
      .Method("SetValue", &Slider::SetValue)
      .Method("SetValueQuietly", &Slider::SetValueQuietly)
      .Enum<Slider::Direction>("Direction");
  // The outside name is EventTriggerType although the C++ type is EventKind. A kind added to
  // EventKind needs a row here too, or it has no name for templates and scripts to use.
  DefineEnum<EventKind>("EventTriggerType", {{"PointerEnter", EventKind::PointerEnter},
                                             {"PointerExit", EventKind::PointerExit},
                                             {"PointerDown", EventKind::PointerDown},
                                             {"PointerUp", EventKind::PointerUp},
                                             {"PointerClick", EventKind::PointerClick},
                                             {"Drag", EventKind::Drag},
                                             {"Drop", EventKind::Drop},
                                             {"Scroll", EventKind::Scroll},
                                             {"UpdateSelected", EventKind::UpdateSelected},
                                             {"Select", EventKind::Select},
                                             {"Deselect", EventKind::Deselect},
                                             {"Move", EventKind::Move},
                                             {"InitialisePotentialDrag", EventKind::InitialisePotentialDrag},
                                             {"BeginDrag", EventKind::BeginDrag},
                                             {"EndDrag", EventKind::EndDrag},
                                             {"Submit", EventKind::Submit},
                                             {"Cancel", EventKind::Cancel}});
  // An entry is a plain value and not a component, so it is described as a struct. This comes
  // ahead of EventTrigger, whose triggers are made of such entries.
  DefineStruct<EventTrigger::Entry>("EventTriggerEntry", [](auto& s) {
    // The callback follows the event kind, in keeping with the rule above that listeners are
    // registered after values.
    s.Field("eventID", &EventTrigger::Entry::eventID).Field("callback", &EventTrigger::Entry::callback);
  });
  // The entry count is worked out from the list at each read, so it cannot drift from it, and it
  // has no setter: entries are changed through triggers or RemoveAllEntries. GlobalEnum takes no
  // name here, unlike the Enum calls on the other components.
  RegisterComponent<EventTrigger>()
      .Field("triggers", &EventTrigger::triggers)
      .ScriptProperty("entryCount", [](const EventTrigger& t) { return static_cast<int>(t.triggers.size()); })
      .Method("RemoveAllEntries", &EventTrigger::RemoveAllEntries)
      .GlobalEnum<EventKind>();
}

// The UI layer's areas, bases first.
constexpr ComponentModule kUiModules[] = {
    {"graphics, text and controls", &RegisterControls},
    {"input fields, dropdowns and scroll views", &RegisterEditAndScrollControls},
    {"canvases and cameras", &RegisterCanvasComponents},
    {"clip animation", &RegisterAnimationComponents},
};

}  // namespace

// Can be called from several places: the flag below is shared between calls, and the UI table is
// registered under it.
void RegisterUiComponents() {
  // Comes first because UI types build on the engine's: Mask and RectMask, for example, name
  // Behaviour as their base. This call is outside the flag and so is made each time.
  RegisterEngineComponents();
  // Static so that all calls see the same flag; an ordinary local would be new on each call and
  // could not hold back a second registration.
  static std::once_flag once;
  // The table's order counts: RegisterControls is its first row, so Graphic and Control are
  // described before the input fields, dropdowns and scroll views. A new area belongs after the
  // rows whose types it uses as bases.
  RegisterModules(once, kUiModules);
}

}  // namespace engine
