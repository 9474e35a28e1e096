#include "shell/i18n/localization_rich_text.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "shell/i18n/localization_system.h"

namespace shell {
namespace {

std::string TextForm(const engine::SceneObject* object) {
  return object ? object->name + " (SceneObject)" : std::string("null");
}

}  // namespace

template <class Step>
void LocalizationRichText::Logged(Step&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    engine::Log::Error("LocalizationRichText on '" + (sceneObject() ? sceneObject()->name : std::string()) +
                       "': " + e.what());
    throw;
  }
}

void LocalizationRichText::Awake() {
  Logged([&] {
    // Must be set before CheckLanguage, which builds the font's name from it.
    if (fontName.empty()) fontName = kDefaultFontName;
    // What the designer typed is the key; an empty label has none.
    if (!text().empty()) SetLocalizedKey(text());
    CheckLanguage();
    LocalizationSystem::Instance().AddLocalizationText(this);
    CheckCurrentLanguageShaderType();
  });
}

void LocalizationRichText::CheckCurrentLanguage() {
  Logged([&] { CheckLanguage(); });
}

// A label without a key (empty at design time, or a text set directly)
// still takes the font of the language: a key set later shows in it. Only
// its text is left alone.
void LocalizationRichText::CheckLanguage() {
  const bool keyed = localizedKey().has_value();
  LocalizationSystem& l10n = LocalizationSystem::Instance();
  if (!font()) {
    if (!keyed) return;
    throw std::runtime_error("the label has no font asset");
  }
  const std::string& assetName = font()->name;
  const size_t at = assetName.find('@');
  if (at == std::string::npos) {
    if (!keyed) return;
    engine::Log::Error("the way using the font is wrong,font name is " + assetName + ", gamobject is " +
                       TextForm(sceneObject()));
  } else {
    // The second of the parts between the "@"s.
    const size_t end = assetName.find('@', at + 1);
    const std::string_view language =
        std::string_view(assetName).substr(at + 1, end == std::string::npos ? end : end - at - 1);
    if (language != l10n.CurrentLanguage()) AssignFont(l10n.GetFont(fontName));
  }
  if (keyed) SetText(l10n.GetLocalizeValue(*localizedKey(), parameters()));
}

void LocalizationRichText::CheckCurrentLanguageShaderType() {
  if (textMaterialType == TextMaterialType::None) SetFontMaterial(fontSharedMaterial());
}

void LocalizationRichText::OnSwitchLanguage() {
  if (!localizedKey()) {
    // Its text stays; its font follows the language, if it has one to replace.
    if (font()) {
      AssignFont(LocalizationSystem::Instance().GetFont(fontName));
      CheckCurrentLanguageShaderType();
    }
    return;
  }
  AssignFont(LocalizationSystem::Instance().GetFont(fontName));
  CheckCurrentLanguageShaderType();
  // A copy: SetTextKey replaces what it is given.
  const std::string key = *localizedKey();
  if (paramDict().empty()) SetTextKey(key, parameters());
  else UpdateTextKeyWithMultiValue();
}

void LocalizationRichText::AssignFont(std::shared_ptr<engine::Font> newFont) {
  if (textMaterialType == TextMaterialType::None) {
    SetFont(std::move(newFont));
    return;
  }
  // A new font brings its own material; what was set on the label (an
  // underlay made for it) stays. Its old font's material does not.
  std::shared_ptr<engine::Material> shared = fontSharedMaterial();
  // Read before SetFont, while font() is still the old one. Without an old font, any shared
  // material counts as set on the label.
  const bool sharedSet = shared && (!font() || shared != font()->material);
  // A material in use other than the shared one belongs to this label alone and is carried over
  // separately.
  std::shared_ptr<engine::Material> instance = materialInUse() != shared.get() ? fontMaterial() : nullptr;
  SetFont(std::move(newFont));
  if (sharedSet) SetFontSharedMaterial(std::move(shared));
  if (instance) SetFontMaterial(std::move(instance));
}

void LocalizationRichText::ShowLocalizedText(std::string value) {
  if (text() != value) SetText(value);
}

}  // namespace shell
