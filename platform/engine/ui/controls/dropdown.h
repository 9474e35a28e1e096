#pragma once
// A list of options with one selected. The selection shows in captionText
// (and its image in captionImage). `value` is always a position of the
// list (0 when it is empty); onValueChanged fires only when it changes.
#include <memory>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/ui/controls/control.h"

namespace engine {

class Image;
class Sprite;
class Text;

class Dropdown : public Control {
  APPCRADLE_OBJECT(Dropdown, Control)

 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };

  Ref<Text> captionText;
  Ref<Image> captionImage;
  // Edit through AddOptions/ClearOptions, or call RefreshShownValue after
  // changing it directly.
  std::vector<OptionData> options;
  Event<int> onValueChanged;

  int value() const { return value_; }
  // Clamped to the list; ignored while the list is empty.
  void SetValue(int index);
  void SetValueWithoutNotify(int index);

  void AddOptions(const std::vector<OptionData>& more);
  void AddOptions(const std::vector<std::string>& texts);
  // Empties the list; the value goes back to 0 without notice.
  void ClearOptions();
  // Shows the selected option in the caption (nothing when the list is empty).
  void RefreshShownValue();

  // A user's pick from the open list: SetValue when the drop-down accepts
  // input. True when it did.
  bool Choose(int index);

  void Start() override { RefreshShownValue(); }

 private:
  // False when the value stays.
  bool Assign(int index);
  int value_ = 0;
};

}  // namespace engine
