// The one description of each localized text component type.
#include "shell/i18n/localization_components.h"

#include <optional>
#include <string>
#include <string_view>

#include "engine/templates/component_registry.h"
#include "lua/engine_view/script_face.h"
#include "shell/i18n/localization_param.h"
#include "shell/i18n/localization_rich_text.h"
#include "shell/i18n/localization_text.h"
#include "shell/i18n/localization_text_link.h"

namespace shell {
namespace {

using OptText = std::optional<std::string>;
using OptTable = std::optional<lua::Table>;

// Returns a view into the caller's string without copying it, so `key` must outlive the result. A
// nil key stays nullopt and remains distinct from an empty one.
std::optional<std::string_view> View(const OptText& key) {
  return key ? std::optional<std::string_view>(*key) : std::nullopt;
}

// SetTextKey(key, ...), SetTextKeyWithMultiValue(key, table[, extraString]),
// SetTextKeyByLuaTable(key, table); a nil key does nothing.
template <class C>
void AddKeyMethods(engine::ComponentTypeBuilder<C>& builder) {
  // Shared by both text components; C needs the three setters called here. Each lambda owns its
  // key as a parameter, so the view made of it stays valid for the length of the call. A nil table
  // is passed on as a default lua::Table and a nil extraString as an empty string.
  builder
      .ScriptMethod("SetTextKey",
                    [](C& c, OptText key, lua::RestArgs parameters) {
                      c.SetTextKey(View(key), ToLocalizeParameters(parameters.values));
                    })
      .ScriptMethod("SetTextKeyWithMultiValue",
                    [](C& c, OptText key, OptTable table, OptText extraString) {
                      c.SetTextKeyWithMultiValue(View(key), table ? std::move(*table) : lua::Table(),
                                                 extraString ? *extraString : std::string());
                    })
      .ScriptMethod("SetTextKeyByLuaTable", [](C& c, OptText key, OptTable table) {
        c.SetTextKeyByLuaTable(View(key), table ? std::move(*table) : lua::Table());
      });
}

}  // namespace

void RegisterLocalizedTextComponents() {
  {
    // These strings are the names the enumerators are known by outside C++. None is 1 in this
    // enum, so a plain 0 matches no enumerator, unlike TextMaterialType below, where None is 0.
    engine::DefineEnum<FontSizeType>("FontSizeType", {{"None", FontSizeType::None},
                                                      {"LargeTitle_41", FontSizeType::LargeTitle_41},
                                                      {"CommonTitle_35", FontSizeType::CommonTitle_35},
                                                      {"CommonText_26", FontSizeType::CommonText_26},
                                                      {"SmallText_22", FontSizeType::SmallText_22}});
    engine::DefineEnum<TextMaterialType>(
        "TextMaterialType", {{"None", TextMaterialType::None}, {"Underlay_1", TextMaterialType::Underlay_1}});

    using R = LocalizationRichText;
    // Kept in a named variable because AddKeyMethods takes the builder by non-const reference and
    // adds to the same description.
    auto rich = engine::RegisterComponent<R, engine::RichTextLabel>();
    rich.Field("fontName", &R::fontName)
        .Field("sizeType", &R::sizeType)
        .Field("textMaterialType", &R::textMaterialType)
        // After the base's font, which brings its own material.
        .Property("fontSharedMaterial", &R::fontSharedMaterial, &R::SetFontSharedMaterial)
        .Method("SetTextValue", [](R& r, const std::string& value) { r.SetTextValue(value); })
        .Method("OnSwitchLanguage", [](R& r) { r.OnSwitchLanguage(); })
        .GlobalEnum<FontSizeType>()
        .GlobalEnum<TextMaterialType>();
    AddKeyMethods(rich);

    using T = LocalizationText;
    // This type is a Behaviour and not a label itself, so its key is a field of its own.
    // LocalizationRichText has no such field here: it takes its key from the label's text in
    // Awake.
    auto plain = engine::RegisterComponent<T, engine::Behaviour>();
    plain.Field("key", &T::key)
        .Field("fontName", &T::fontName)
        .Method("SetTextValue", [](T& t, const std::string& value) { t.SetTextValue(value); });
    AddKeyMethods(plain);

    using L = LocalizationTextLink;
    // The link gets no key methods. Its Text getter receives a const reference and casts the const
    // away to call Text() on the same object, which is well defined even if that call changes the
    // link, provided the component was not created const.
    engine::RegisterComponent<L, engine::Behaviour>()
        .Field("m_text", &L::m_text)
        .Field("m_OnClick", &L::m_OnClick)
        .ScriptProperty("Text", [](const L& l) { return const_cast<L&>(l).Text(); });
  }
}

}  // namespace shell
