/*
 * Lays out a row or column of toggle tabs, one for each entry of toolBarString, and changes single
 * tabs by index. The script-facing order is init first: it takes the template itself as the first
 * tab, clones it for the others and fills toggles, through which the other methods reach the tabs.
 * What init creates, clones and separators alike, is recorded in made_, so a repeated init can
 * remove it and keep the template.
 */
#include "shell/ui/widgets/tool_bar.h"

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "lua/stack.h"

namespace shell {
namespace {

// The scale is reset as well, so that a scale left on the template does not distort the computed
// size.
void SetSize(engine::UiRect* rect, float w, float h) {
  rect->SetSizeWithCurrentAnchors(engine::UiRect::Axis::Horizontal, w);
  rect->SetSizeWithCurrentAnchors(engine::UiRect::Axis::Vertical, h);
  rect->SetLocalScale(engine::Vector3::one());
}

// Null when the child or its Text is missing; callers then skip that part, so a template may lack
// it.
engine::Text* TextAt(engine::SceneObject* tab, std::string_view path) {
  engine::Transform* t = tab->transform()->Find(path);
  return t ? t->sceneObject()->GetComponent<engine::Text>() : nullptr;
}

engine::Image* ImageAt(engine::SceneObject* tab, std::string_view path) {
  engine::Transform* t = tab->transform()->Find(path);
  return t ? t->sceneObject()->GetComponent<engine::Image>() : nullptr;
}

}  // namespace

void ToolBar::init() {
  for (auto& made : made_)
    if (engine::SceneObject* go = made.Get()) engine::Object::DestroyImmediate(go);
  made_.clear();
  // Emptied before the template is checked: if init gives up below, the calls by index find no tab
  // and do nothing.
  toggles.clear();
  engine::SceneObject* tmpl = m_toggle.Get();
  engine::UiRect* bar = sceneObject()->uiRect();
  if (!tmpl || !tmpl->uiRect() || !bar) {
    engine::Log::Error("ToolBar on \"" + sceneObject()->name + "\": the template toggle (m_toggle) is missing");
    return;
  }
  const int n = static_cast<int>(toolBarString.size());
  toggles.resize(static_cast<size_t>(n));
  SetSize(bar, width, height);
  // An empty bar still gets its size, but must stop before the division by n.
  if (n == 0) return;
  const bool horizontal = orientation == myDir::horizontal;
  const float length = horizontal ? width : height;
  // What is left after the gaps and both paddings is shared equally: length 300, gap 10, padding 5
  // and 3 tabs give (300 - 20 - 10) / 3 = 90.
  const float s = (length - gap * static_cast<float>(n - 1) - 2 * padding) / static_cast<float>(n);
  const float tabW = horizontal ? s : width, tabH = horizontal ? height : s;
  for (int i = 0; i < n; ++i) {
    engine::SceneObject* tab = tmpl;
    if (i > 0) {
      tab = engine::Instantiate(tmpl, bar, false);
      tab->name = std::to_string(i);
      made_.emplace_back(tab);
    }
    SetSize(tab->uiRect(), tabW, tabH);
    const float fi = static_cast<float>(i);
    // The tab's centre, measured from the middle of the bar. With the numbers above the tabs sit
    // at -100, 0 and 100.
    const float c = padding + gap * fi + s * 0.5f + s * fi - length * 0.5f;
    tab->transform()->SetLocalPosition(horizontal ? engine::Vector3{c, 0, 0} : engine::Vector3{0, c, 0});
    if (engine::Text* label = TextAt(tab, "Label")) label->SetText(toolBarString[static_cast<size_t>(i)]);
    toggles[static_cast<size_t>(i)] = tab->GetComponent<engine::Toggle>();
  }
  if (!horizontal || gap == 0 || !paddingImg) return;
  for (int i = 0; i + 1 < n; ++i) {
    engine::SceneObject* sep = engine::SceneObject::Create("gap", true);
    made_.emplace_back(sep);
    sep->transform()->SetParent(bar, false);
    engine::Image* image = sep->AddComponent<engine::Image>();
    image->SetSprite(paddingImg);
    // The separator is decoration and must not take the pointer's hits.
    image->hitTarget = false;
    SetSize(sep->uiRect(), gap, tabH);
    // The middle of the gap after tab i: in the same example the first tab ends at -55, the next
    // begins at -45, and the separator sits at -50.
    const float x = padding + (tabW + gap) * static_cast<float>(i) + tabW + gap * 0.5f - width * 0.5f;
    sep->transform()->SetLocalPosition({x, 0, 0});
  }
}

// Callers count tabs from 1, and 0 also means the first. With 3 tabs, 0 and 1 give the first, 3
// the last, and -1 or 4 null.
engine::SceneObject* ToolBar::Tab(int index) const {
  const int n = static_cast<int>(toggles.size());
  if (index < 0 || index > n || n == 0) return nullptr;
  engine::Toggle* t = toggles[static_cast<size_t>(index == 0 ? 0 : index - 1)].Get();
  return t ? t->sceneObject() : nullptr;
}

engine::Toggle* ToolBar::TabToggle(int index) const {
  engine::SceneObject* tab = Tab(index);
  return tab ? tab->GetComponent<engine::Toggle>() : nullptr;
}

void ToolBar::InitImage() {
  const size_t n = toggles.size();
  if (n == 0 || uncheckSpr.size() < 3 || checkSpr.size() < 3) return;
  for (size_t i = 0; i < n; ++i) {
    engine::Toggle* t = toggles[i].Get();
    if (!t) continue;
    // Sprite 0 is for the first tab, 2 for the last and 1 for those between. The first is tested
    // before the last, so a lone tab takes sprite 0.
    const size_t k = i == 0 ? 0 : i + 1 == n ? 2 : 1;
    if (engine::Image* bg = ImageAt(t->sceneObject(), "Background")) bg->SetSprite(uncheckSpr[k]);
    if (engine::Image* mark = ImageAt(t->sceneObject(), "Background/CheckMark")) mark->SetSprite(checkSpr[k]);
  }
}

void ToolBar::SetIndex(int index) {
  engine::Toggle* chosen = TabToggle(index);
  // An index without a tab leaves the present choice as it is.
  if (!chosen) return;
  // Off first, so that a group never sees two tabs on; a listener may
  // destroy the bar, so the tabs are held weakly.
  const std::vector<engine::Ref<engine::Toggle>> tabs = toggles;
  const engine::Ref<engine::Toggle> on(chosen);
  for (const auto& ref : tabs)
    if (engine::Toggle* t = ref.Get(); t && t != on.Get()) t->SetIsOn(false);
  if (engine::Toggle* t = on.Get()) t->SetIsOn(true);
}

// A count of 0 or less hides the badge and centres the label; a positive one shows it and moves
// the label to the left.
void ToolBar::SetBadge(int index, int num) {
  engine::SceneObject* tab = Tab(index);
  if (!tab) return;
  engine::Transform* badge = tab->transform()->Find("badge");
  engine::Text* label = TextAt(tab, "Label");
  if (num <= 0) {
    if (badge) badge->sceneObject()->SetActive(false);
    if (label) label->SetAlignment(engine::TextAlign::MiddleCenter);
    return;
  }
  if (badge) badge->sceneObject()->SetActive(true);
  if (label) label->SetAlignment(engine::TextAlign::MiddleLeft);
  if (engine::Text* count = TextAt(tab, "badge/Text")) count->SetText(std::to_string(num));
}

void ToolBar::onValueChanged(int index, lua::Function onChange) {
  engine::Toggle* t = TabToggle(index);
  if (!t || !onChange) return;
  // Held in a shared pointer so that the listener and the running call can own the same function.
  auto fn = std::make_shared<lua::Function>(std::move(onChange));
  t->onValueChanged.AddListener([fn](bool on) {
    // Switching tabs also fires the one going off; only the tab that comes on calls its function.
    if (!on) return;
    const std::shared_ptr<lua::Function> keep = fn;  // the call may remove this listener
    keep->Call();
  });
}

void ToolBar::SetText(int index, std::string_view str) {
  engine::SceneObject* tab = Tab(index);
  if (!tab) return;
  if (engine::Text* label = TextAt(tab, "Label")) label->SetText(std::string(str));
}

}  // namespace shell
