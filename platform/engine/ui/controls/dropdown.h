#pragma once
// A list of options with one selected. The selection shows in captionText
// (and its image in captionImage). `value` is always a position of the
// list (0 when it is empty); onValueChanged fires only when it changes.
//
// A click on the drop-down shows the list; a click on an item chooses it
// (sets the value, hides the list); a click anywhere else hides it. The
// list is a copy of `listTemplate` (an inactive object holding one item:
// the object with a Toggle above `itemText`, else itemText's parent, else
// the template's first child), with the item repeated for every option
// and its itemText/itemImage filled in; without a template a plain list of
// labelled rows opens below the drop-down. Either way it opens over the
// rest of the canvas, on top of a full-canvas blocker that takes the
// click outside.
#include <memory>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/ui/controls/control.h"
#include "engine/ui/events/event_handlers.h"

namespace engine {

class Image;
class SceneObject;
class Sprite;
class Text;
class Transform;
class UiRect;

class Dropdown : public Control, public PointerClickHandler, public SubmitHandler, public CancelHandler {
  APPCRADLE_OBJECT(Dropdown, Control)

 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };

  Ref<Text> captionText;
  Ref<Image> captionImage;
  Ref<UiRect> listTemplate;
  Ref<Text> itemText;
  Ref<Image> itemImage;
  // Edit through AddOptions/ClearOptions, or call RefreshShownValue after
  // changing it directly.
  std::vector<OptionData> options;
  Event<int> onValueChanged;

  int value() const { return value_; }
  // Clamped to the list; ignored while the list is empty.
  void SetValue(int index);
  void SetValueQuietly(int index);

  void AddOptions(const std::vector<OptionData>& more);
  void AddOptions(const std::vector<std::string>& texts);
  // Empties the list; the value goes back to 0 without notice.
  void ClearOptions();
  // Shows the selected option in the caption (nothing when the list is empty).
  void RefreshShownValue();

  // Opens the list (when the drop-down accepts input and has options).
  void Show();
  // Closes it; its objects go at the end of the frame.
  void Hide();
  bool isShown() const;
  // The open list's object (null when closed).
  SceneObject* shownList() const;

  // A user's pick from the open list: SetValue when the drop-down accepts
  // input, then the list closes. True when it did.
  bool Choose(int index);

  void OnPointerClick(PointerEvent& event) override;
  void OnSubmit(UiEvent& event) override;
  void OnCancel(UiEvent& event) override;

  void Start() override { RefreshShownValue(); }
  void OnDisable() override;
  // The list may hang below the drop-down and be going with it.
  void OnDestroy() override { Close(false); }

 private:
  // False when the value stays.
  bool Assign(int index);
  void Close(bool hideNow);
  Transform* ListParent() const;
  SceneObject* MakeBlocker(Transform* parent);
  SceneObject* CopyTemplate(Transform* parent);
  SceneObject* MakePlainList(Transform* parent);

  int value_ = 0;
  Ref<SceneObject> list_;
  Ref<SceneObject> blocker_;
};

// On each row of an open list and on its blocker: a click chooses the
// row's option (index >= 0) or, on the blocker (index -1), closes the list.
class DropdownItem : public Behaviour, public PointerClickHandler {
  APPCRADLE_OBJECT(DropdownItem, Behaviour)

 public:
  Ref<Dropdown> owner;
  int index = -1;
  void OnPointerClick(PointerEvent& event) override;
};

}  // namespace engine
