#pragma once
// Pages for the horizontal ScrollView on the same object: the children of
// `listItem`, `pageCount` to a page, give the pages' normalized positions
// (0, 1/P, ..., 1 for P + 1 pages). After a drag the view glides to the
// page nearest to where the drag ended, biased by `sensitivity` in the
// drag's direction, so a short flick turns the page; the previous/next
// buttons step one page. `onValueChanged` is called, without arguments, by
// the frame update after the page changed.
//
// A `pageCount` below 1 counts as 1. The buttons and a script's calls never
// step past the pages that were computed (after Clear, only page 0).
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/events/event_handlers.h"
#include "lua/value.h"

namespace engine {
class Button;
class ScrollView;
class SceneObject;
}  // namespace engine

namespace shell {

class MyScrollRectHelper : public engine::Behaviour, public engine::BeginDragHandler, public engine::EndDragHandler {
  APPCRADLE_OBJECT(MyScrollRectHelper, engine::Behaviour)

 public:
  float smooting = 5;  // the glide speed in use
  float normalSpeed = 5;
  float highSpeed = 100;  // kept for the scripts, not applied
  int pageCount = 1;      // children per page
  engine::Ref<engine::SceneObject> listItem;
  float sensitivity = 0.15f;
  engine::Ref<engine::Button> nextPage;
  engine::Ref<engine::Button> prePage;
  int onePageCount = 10;  // kept for the scripts, not applied
  lua::Function onValueChanged;

  void LoopRectInit();
  // Empties the list (its children are destroyed) and its pages; call
  // LoopRectInit again once new children are in.
  void Clear();
  float GetNowIndex() const { return nowindex; }
  void BtnLeftGo();
  void BtnRightGo();

  void OnBeginDrag(engine::PointerEvent& event) override;
  void OnEndDrag(engine::PointerEvent& event) override;
  // The script forms: the event's data is not read.
  void BeginDrag();
  void EndDrag();

  void Update() override;

  float pageIndex() const { return pageIndex_; }
  const std::vector<float>& listPageValue() const { return listPageValue_; }
  float targetPos() const { return m_targetPos; }
  float lastIndex() const { return lastindex; }
  float beginDragPos() const { return beginDragPos_; }
  float endDragPos() const { return endDragPos_; }
  bool isDrag() const { return isDrag_; }
  bool isInit() const { return isInit_; }

 private:
  float Position() const;
  void GoTo(float index);

  engine::Ref<engine::ScrollView> sRect;
  float pageIndex_ = 0;  // the last page's index
  bool isDrag_ = false;
  bool isInit_ = false;
  std::vector<float> listPageValue_{0.f};
  float m_targetPos = 0;
  float nowindex = 0;
  float lastindex = 0;
  float beginDragPos_ = 0, endDragPos_ = 0;
};

}  // namespace shell
