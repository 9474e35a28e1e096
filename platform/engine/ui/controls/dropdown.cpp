#include "engine/ui/controls/dropdown.h"

#include <algorithm>

#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"

namespace engine {

bool Dropdown::Assign(int index) {
  if (options.empty()) return false;
  const int clamped = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
  if (clamped == value_) {
    RefreshShownValue();
    return false;
  }
  value_ = clamped;
  RefreshShownValue();
  return true;
}

void Dropdown::SetValue(int index) {
  if (Assign(index)) onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int index) { Assign(index); }

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  const OptionData* shown = nullptr;
  if (value_ >= 0 && value_ < static_cast<int>(options.size())) shown = &options[static_cast<size_t>(value_)];
  if (Text* caption = captionText.Get()) caption->SetText(shown ? shown->text : std::string());
  if (Image* image = captionImage.Get()) {
    image->SetSprite(shown ? shown->image : nullptr);
    image->SetEnabled(image->sprite() != nullptr);
  }
}

bool Dropdown::Choose(int index) {
  if (!AcceptsInput()) return false;
  SetValue(index);
  return true;
}

}  // namespace engine
