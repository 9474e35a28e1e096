#pragma once
// A rich-text label that follows the language: LocalizationSystem keeps
// every label it is given and asks them, in order, to look their texts up
// again. The label itself (font, material, key) builds on this.
#include "engine/component.h"

namespace shell {

class LocalizationRichText : public engine::Behaviour {
  APPCRADLE_OBJECT(LocalizationRichText, engine::Behaviour)
 public:
  // Refreshes font and text from the label's key; a label showing a
  // literal value keeps it.
  virtual void OnSwitchLanguage() {}
};

}  // namespace shell
