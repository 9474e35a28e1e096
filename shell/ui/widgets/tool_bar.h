#pragma once
// A row (or column) of tabs made from a template toggle, one per caption:
// init sizes the bar to width x height, splits it into equal tabs with
// `gap` between them and `padding` at both ends, copies the template for
// every tab after the first (named by their 0-based index) and writes the
// captions into their "Label" texts; a horizontal bar with a gap and a
// `paddingImg` gets a separator "gap" in the middle of every gap. The
// template's children: "Label" (text), "badge" with "badge/Text", and
// "Background" with "Background/CheckMark" (images).
//
// The operations' indices are 1-based, 0 standing for 1; an index past the
// tabs changes nothing. init again replaces the tabs and separators it
// made before.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "lua/value.h"

namespace engine {
class SceneObject;
class Sprite;
class Toggle;
}  // namespace engine

namespace shell {

class ToolBar : public engine::Behaviour {
  APPCRADLE_OBJECT(ToolBar, engine::Behaviour)

 public:
  enum class myDir { vertical = 1, horizontal = 2 };

  engine::Ref<engine::SceneObject> m_toggle;     // the template, which becomes tab 1
  std::vector<std::string> toolBarString;        // the captions
  myDir orientation = myDir::horizontal;         // anything but horizontal lays out vertically
  engine::Ref<engine::SceneObject> toggleGroup;  // kept for the scripts, not applied
  float width = 0, height = 0;
  float gap = 0;
  std::vector<engine::Ref<engine::Toggle>> toggles;
  std::vector<std::shared_ptr<engine::Sprite>> uncheckSpr, checkSpr;  // first, middle, last tab
  float padding = 0;
  std::shared_ptr<engine::Sprite> paddingImg;  // the separator; none: no separators

  void init();
  // The tabs' background and check-mark sprites; needs three of each.
  void InitImage();
  // Switches the tab on and every other one off.
  void SetIndex(int index);
  // A count above 0 shows the tab's badge with it, else the badge hides.
  void SetBadge(int index, int num);
  // `onChange` is called, without arguments, whenever the tab turns on.
  void onValueChanged(int index, lua::Function onChange);
  void SetText(int index, std::string_view str);

 private:
  // The tab's object for a 1-based index (0 for 1); null outside.
  engine::SceneObject* Tab(int index) const;
  engine::Toggle* TabToggle(int index) const;

  std::vector<engine::Ref<engine::SceneObject>> made_;  // copies and separators of the last init
};

}  // namespace shell
