/*
 * Keeps a selected position within a list of options, mirrors it in a caption, and builds the
 * pop-up list on demand. Opening creates a click-catching blocker and then a list, copied from a
 * template or built plainly, whose rows carry a `DropdownItem` pointing back here. A click on a
 * row goes through `Choose` to `SetValue` and then `Hide`. The list and blocker live outside the
 * drop-down's own subtree when there is a canvas, so closing, disabling and destroying each have
 * to remove them explicitly.
 */
#include "engine/ui/controls/dropdown.h"

#include <algorithm>
#include <vector>

#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_components.h"
#include "engine/ui_rect.h"

namespace engine {

namespace {

// Sibling indices from `root` down to `node` (empty when node is root or
// not below it).
bool PathBelow(const Transform* root, const Transform* node, std::vector<int>* path) {
  path->clear();
  for (const Transform* t = node; t && t != root; t = t->parent()) {
    // The top of the tree was reached without meeting `root`, so the path is only partly filled
    // and must not be used.
    if (!t->parent()) return false;
    path->push_back(t->GetSiblingIndex());
  }
  // The walk went upwards, so the indices are in reverse. For the second child of root's first
  // child it collected 1, 0; the path down is 0, 1.
  std::reverse(path->begin(), path->end());
  return node != nullptr && node->IsChildOf(root);
}

// Finds in a copy the node that `PathBelow` located in the source, which works because both have
// the same child order. An empty path gives `root` itself, and an index past the children gives
// null.
Transform* Follow(Transform* root, const std::vector<int>& path) {
  Transform* t = root;
  for (int i : path) {
    if (!t || i >= t->childCount()) return nullptr;
    t = t->GetChild(i);
  }
  return t;
}

void Stretch(UiRect* r) {
  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({1, 1});
  r->SetSizeDelta({0, 0});
  r->SetAnchoredPosition({0, 0});
}

}  // namespace

// Out-of-range positions are pulled in: with three options, 7 becomes 2 and -4 becomes 0. The
// caption is refreshed even when the value stays, since the option's text or image may have been
// edited in place.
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

// The event comes last and no member is touched after it, because a listener may destroy the
// drop-down.
void Dropdown::SetValue(int index) {
  if (Assign(index)) onValueChanged.Invoke(value_);
}

void Dropdown::SetValueQuietly(int index) { Assign(index); }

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

// `options` is public and can shrink below `value_`, so the position is checked again here and a
// stale one shows an empty caption.
void Dropdown::RefreshShownValue() {
  const OptionData* shown = nullptr;
  if (value_ >= 0 && value_ < static_cast<int>(options.size())) shown = &options[static_cast<size_t>(value_)];
  if (Text* caption = captionText.Get()) caption->SetText(shown ? shown->text : std::string());
  if (Image* image = captionImage.Get()) {
    image->SetSprite(shown ? shown->image : nullptr);
    image->SetEnabled(image->sprite() != nullptr);
  }
}

// Picking the option that is already selected fires no event but still closes the list. The Ref
// guards against a listener of `SetValue` destroying the drop-down before `Hide`.
bool Dropdown::Choose(int index) {
  if (!AcceptsInput()) return false;
  Ref<Dropdown> self(this);
  SetValue(index);
  if (Dropdown* still = self.Get()) still->Hide();
  return true;
}

bool Dropdown::isShown() const { return list_.Get() != nullptr; }

SceneObject* Dropdown::shownList() const { return list_.Get(); }

Transform* Dropdown::ListParent() const {
  if (Canvas* canvas = sceneObject()->GetComponentInParent<Canvas>())
    if (Canvas* root = canvas->rootCanvas()) return root->transform();
  return transform();
}

// A fully transparent image over the whole parent. It reuses `DropdownItem` with index -1, which
// turns a click into `Hide`.
SceneObject* Dropdown::MakeBlocker(Transform* parent) {
  SceneObject* blocker = SceneObject::Create("Blocker", true);
  blocker->transform()->SetParent(parent, false);
  Stretch(blocker->uiRect());
  blocker->AddComponent<Image>()->SetColor(Color::clear());
  auto* click = blocker->AddComponent<DropdownItem>();
  click->owner = this;
  click->index = -1;
  return blocker;
}

// Works out where the item, label and image sit in the template, copies the template, and follows
// the same paths in the copy. The label and image paths start at the item, not at the template, so
// that they fit every row made from it.
SceneObject* Dropdown::CopyTemplate(Transform* parent) {
  UiRect* tmpl = listTemplate.Get();
  Transform* itemNode = nullptr;
  if (Text* label = itemText.Get()) {
    // Climbs from the label towards the template and keeps the nearest object with a Toggle, the
    // label's own object included.
    for (Transform* t = label->transform(); t && t != tmpl; t = t->parent())
      if (!itemNode && t->sceneObject()->GetComponent<Toggle>()) itemNode = t;
    if (!itemNode && label->transform() != tmpl) itemNode = label->transform()->parent();
  }
  if (!itemNode && tmpl->childCount() > 0) itemNode = tmpl->GetChild(0);
  std::vector<int> itemPath, textPath, imagePath;
  const bool haveItem = itemNode && itemNode != tmpl && PathBelow(tmpl, itemNode, &itemPath);
  const bool haveText = itemText.Get() && PathBelow(itemNode ? itemNode : tmpl, itemText->transform(), &textPath);
  const bool haveImage = itemImage.Get() && PathBelow(itemNode ? itemNode : tmpl, itemImage->transform(), &imagePath);

  RegisterUiComponents();  // copies need every component type described
  SceneObject* list = Instantiate(tmpl->sceneObject(), parent, true);
  if (!list) return nullptr;
  list->name = "Dropdown List";
  Transform* item = haveItem ? Follow(list->transform(), itemPath) : nullptr;
  if (item) {
    Transform* rows = item->parent();
    for (size_t i = 0; i < options.size(); ++i) {
      // Rows are copied from the item inside the new list, which stays unedited during the loop,
      // so no row inherits another's text or extra `DropdownItem`.
      SceneObject* row = Instantiate(item->sceneObject(), rows, false);
      if (!row) break;
      row->name = "Item " + std::to_string(i) + ": " + options[i].text;
      row->SetActive(true);
      if (Transform* t = haveText ? Follow(row->transform(), textPath) : nullptr)
        if (auto* label = t->sceneObject()->GetComponent<Text>()) label->SetText(options[i].text);
      if (Transform* t = haveImage ? Follow(row->transform(), imagePath) : nullptr)
        if (auto* image = t->sceneObject()->GetComponent<Image>()) {
          image->SetSprite(options[i].image);
          image->SetEnabled(image->sprite() != nullptr);
        }
      // Set quietly, so that marking the current row does not count as a user's pick.
      if (auto* toggle = row->GetComponent<Toggle>()) toggle->SetIsOnQuietly(static_cast<int>(i) == value_);
      auto* click = row->AddComponent<DropdownItem>();
      click->owner = this;
      click->index = static_cast<int>(i);
    }
    // The item served only as the pattern; left active it would show up as an extra row.
    item->sceneObject()->SetActive(false);
  }
  list->SetActive(true);
  return list;
}

SceneObject* Dropdown::MakePlainList(Transform* parent) {
  UiRect* own = sceneObject()->uiRect();
  const Rect r = own ? own->rect() : Rect{0, 0, 160, 30};
  // A drop-down without height would give rows that cannot be seen, so 30 is used instead.
  const float rowHeight = r.height > 0 ? r.height : 30;
  SceneObject* list = SceneObject::Create("Dropdown List", true);
  list->transform()->SetParent(parent, false);
  UiRect* lr = list->uiRect();
  lr->SetPivot({0, 1});
  // Four options with rows 30 high make a list 120 high.
  lr->SetSizeDelta({r.width, rowHeight * static_cast<float>(options.size())});
  // Just below the drop-down's bottom-left corner.
  if (own) {
    Vector3 corners[4];
    own->GetWorldCorners(corners);
    lr->SetPosition(corners[0]);
  }
  list->AddComponent<Image>();
  for (size_t i = 0; i < options.size(); ++i) {
    SceneObject* row = SceneObject::Create("Item " + std::to_string(i) + ": " + options[i].text, true);
    row->transform()->SetParent(list->transform(), false);
    UiRect* rr = row->uiRect();
    rr->SetAnchorMin({0, 1});
    rr->SetAnchorMax({1, 1});
    rr->SetPivot({0.5f, 1});
    rr->SetSizeDelta({0, rowHeight});
    // Rows hang from the top edge of the list: with a height of 30, row 2 sits at -60.
    rr->SetAnchoredPosition({0, -rowHeight * static_cast<float>(i)});
    row->AddComponent<Image>();
    auto* click = row->AddComponent<DropdownItem>();
    click->owner = this;
    click->index = static_cast<int>(i);
    SceneObject* label = SceneObject::Create("Item Label", true);
    label->transform()->SetParent(row->transform(), false);
    Stretch(label->uiRect());
    label->AddComponent<Text>()->SetText(options[i].text);
  }
  return list;
}

void Dropdown::Show() {
  if (isShown() || !AcceptsInput() || options.empty()) return;
  Transform* parent = ListParent();
  // Made before the list so that the list, added to the same parent later, lies on top and gets
  // its clicks first.
  SceneObject* blocker = MakeBlocker(parent);
  SceneObject* list = listTemplate.Get() ? CopyTemplate(parent) : MakePlainList(parent);
  if (!list) {
    Object::DestroyImmediate(blocker);
    return;
  }
  blocker_ = blocker;
  list_ = list;
}

void Dropdown::Hide() { Close(true); }

void Dropdown::Close(bool hideNow) {
  // Out of sight at once; gone at the end of the frame, since the click
  // that closes the list is still being handed out.
  for (Ref<SceneObject>* part : {&list_, &blocker_}) {
    if (SceneObject* go = part->Get()) {
      if (hideNow) go->SetActive(false);
      Object::Destroy(go);
    }
    // Forgotten at once although the objects live until the end of the frame, so `isShown` is
    // already false and `Show` can open a new list.
    part->Reset();
  }
}

void Dropdown::OnPointerClick(PointerEvent& event) {
  if (event.button != PointerButton::Left || !AcceptsInput()) return;
  if (isShown()) Hide();
  else Show();
}

void Dropdown::OnSubmit(UiEvent&) { Show(); }

// The open list usually hangs from the root canvas and would otherwise stay visible after the
// drop-down is disabled.
void Dropdown::OnDisable() {
  Hide();
  Control::OnDisable();
}

void Dropdown::OnCancel(UiEvent&) { Hide(); }

void DropdownItem::OnPointerClick(PointerEvent& event) {
  if (event.button != PointerButton::Left) return;
  Dropdown* dropdown = owner.Get();
  if (!dropdown) return;
  if (index < 0) dropdown->Hide();
  else dropdown->Choose(index);
}

}  // namespace engine
