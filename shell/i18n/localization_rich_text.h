#pragma once
// A rich-text label that follows the language. The text typed into it at
// design time is its key; it shows the key's text in the font fontName +
// "@" + resource name ("Arial@fr" on a French device) and registers with
// LocalizationSystem, which asks every label, in order, to look its text up
// again (OnSwitchLanguage). A label showing a literal value (SetTextValue)
// keeps it until a key is set again.
//
// Materials (textMaterialType): None puts the new font's own material back
// after each font change; Underlay_1 keeps a material set on the label (an
// underlay made for it) across font changes too.
//
// A failure while the label is created or checks its language (a key and
// no font asset) is logged and thrown again; the label keeps its text.
#include <memory>
#include <string>

#include "engine/ui/text/rich_text_label.h"
#include "shell/i18n/localized_key.h"

namespace engine {
class Font;
}

namespace shell {

// Stored and shown to scripts; the label does not apply it.
enum class FontSizeType { None = 1, LargeTitle_41 = 2, CommonTitle_35 = 3, CommonText_26 = 4, SmallText_22 = 5 };
enum class TextMaterialType { None = 0, Underlay_1 = 1 };

class LocalizationRichText : public engine::RichTextLabel, public LocalizedKey {
  APPCRADLE_OBJECT(LocalizationRichText, engine::RichTextLabel)

 public:
  static constexpr const char* kDefaultFontName = "Arial";

  std::string fontName;  // empty: kDefaultFontName
  FontSizeType sizeType = FontSizeType::None;
  TextMaterialType textMaterialType = TextMaterialType::None;

  // Font and text again from the key (nothing without one).
  virtual void OnSwitchLanguage();
  // Takes the language's font when the label's font is of another
  // language, then shows the key's text.
  void CheckCurrentLanguage();
  // The textMaterialType rule alone.
  void CheckCurrentLanguageShaderType();

  void Awake() override;

 protected:
  void ShowLocalizedText(std::string text) override;

 private:
  void CheckLanguage();
  void AssignFont(std::shared_ptr<engine::Font> font);
  // Runs `step`; a failure is logged with the label's path and thrown again.
  template <class Step>
  void Logged(Step&& step);
};

}  // namespace shell
