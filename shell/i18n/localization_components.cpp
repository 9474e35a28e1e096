// The one description of each localized text component type.
#include "shell/i18n/localization_components.h"

#include <string>

#include "engine/templates/component_registry.h"
#include "engine/ui/ui_components.h"
#include "shell/i18n/localization_rich_text.h"
#include "shell/i18n/localization_text.h"
#include "shell/i18n/localization_text_link.h"

namespace shell {

// Works from the bottom up: the engine's UI types that serve as bases, then the enums, then the
// components whose fields use them.
void RegisterLocalizedTextComponents() {
  engine::RegisterUiComponents();
  {
    // Pairs each enum value with the name it is known by; a value added to the enum needs an entry
    // here to have a name.
    engine::DefineEnum<FontSizeType>("FontSizeType", {{"None", FontSizeType::None},
                                                      {"LargeTitle_41", FontSizeType::LargeTitle_41},
                                                      {"CommonTitle_35", FontSizeType::CommonTitle_35},
                                                      {"CommonText_26", FontSizeType::CommonText_26},
                                                      {"SmallText_22", FontSizeType::SmallText_22}});
    engine::DefineEnum<TextMaterialType>(
        "TextMaterialType", {{"None", TextMaterialType::None}, {"Underlay_1", TextMaterialType::Underlay_1}});

    using R = LocalizationRichText;
    // The rich text component is itself a label, while the two below derive from plain Behaviour.
    // Fields are member pointers, so writing one runs no code of the component; fontSharedMaterial
    // is a property because a write has to go through its setter.
    engine::RegisterComponent<R, engine::RichTextLabel>()
        .Field("fontName", &R::fontName)
        .Field("sizeType", &R::sizeType)
        .Field("textMaterialType", &R::textMaterialType)
        // After the base's font, which brings its own material.
        .Property("fontSharedMaterial", &R::fontSharedMaterial, &R::SetFontSharedMaterial)
        .Method("SetTextValue", [](R& r, const std::string& value) { r.SetTextValue(value); })
        .Method("OnSwitchLanguage", [](R& r) { r.OnSwitchLanguage(); })
        .GlobalEnum<FontSizeType>()
        .GlobalEnum<TextMaterialType>();

    using T = LocalizationText;
    engine::RegisterComponent<T, engine::Behaviour>()
        .Field("key", &T::key)
        .Field("fontName", &T::fontName)
        .Method("SetTextValue", [](T& t, const std::string& value) { t.SetTextValue(value); });

    using L = LocalizationTextLink;
    // Text has a getter and no setter. The getter receives a const object, and the cast lets it
    // call Text() on a mutable one.
    engine::RegisterComponent<L, engine::Behaviour>()
        .Field("m_text", &L::m_text)
        .Field("m_OnClick", &L::m_OnClick)
        .ScriptProperty("Text", [](const L& l) { return const_cast<L&>(l).Text(); });
  }
}

}  // namespace shell
