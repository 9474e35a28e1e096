// A recycling grid loaded from an object template, its cells filled with
// texts and scrolled part way, drawn as the screen would show it.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_components.h"
#include "engine/ui_rect.h"
#include "shell/install.h"
#include "shell/ui/widgets/circular_scroll_view.h"
#include "support/expect_png.h"
#include "support/platform_fixture.h"

namespace {

using engine::SceneObject;

// Renders a masked 140x100 list of recycled cells to a picture and compares it with a stored PNG.
// The JSON describes the whole screen, and its ref paths, written from the Screen root, tie the
// ScrollView to its Content and the CircularScrollView to its Cell. The test loads that text as a
// template, instantiates it, fills cells through the callback given to Init, moves the content by
// hand and renders after one more frame. Init has to come before ShowList, as it supplies the
// function that fills the cells.
const char* kScreen = R"({
  "name": "Screen", "ui": true,
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "List", "components": [
      {"type": "UiRect", "fields": {"sizeDelta": [140, 100]}},
      {"type": "Image", "fields": {"color": "#202040FF"}},
      {"type": "RectMask"},
      {"type": "ScrollView", "fields": {
        "content": {"ref": "List/Content", "component": "UiRect"}, "horizontal": false}},
      {"type": "CircularScrollView", "fields": {
        "m_Direction": "Vertical", "m_Row": 2, "m_Spacing": 4, "m_CellObject": {"ref": "List/Content/Cell"}}}],
     "children": [{"name": "Content", "components": [{"type": "UiRect", "fields": {
        "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 100]}}],
       "children": [{"name": "Cell", "components": [
          {"type": "UiRect", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "sizeDelta": [66, 30]}},
          {"type": "Image", "fields": {"color": "#C0C0C0FF"}}],
         "children": [{"name": "Label", "components": [
            {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                          "sizeDelta": [66, 30]}},
            {"type": "Text", "fields": {"fontSize": 14, "color": "#000000FF", "alignment": "MiddleCenter"}}]}]}]}]}
  ]
})";

class CircularSnapshotTest : public testsupport::PlatformTest {
 protected:
  // The 160x120 screen is 20 larger than the list each way, so cells that spill out of the mask
  // would show up in the picture. Both registrations must precede loading, because the template
  // names its components by type.
  CircularSnapshotTest() : PlatformTest({"device.screen=[160,120]"}) {
    engine::RegisterUiComponents();
    shell::RegisterShellComponents();
  }
};

TEST_F(CircularSnapshotTest, AScrolledGridShowsTheFilledCellsInItsView) {
  std::string error;
  auto prefab = engine::LoadObjectTemplate(kScreen, "Screen", &error);
  ASSERT_TRUE(prefab) << error;
  SceneObject* screen = engine::Instantiate(prefab.get());
  ASSERT_TRUE(screen);
  Step();
  SceneObject* list = screen->transform()->Find("List")->sceneObject();
  auto* view = list->GetComponent<shell::CircularScrollView>();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->m_Direction, shell::CircularScrollView::e_Direction::Vertical);
  // The ref must lead to the Cell of this instance, not to an object that belongs to the template.
  EXPECT_EQ(view->m_CellObject.Get(), screen->transform()->Find("List/Content/Cell")->sceneObject());

  // One cell object can serve several indices as the list scrolls, so the callback sets both text
  // and colour on each call; anything left unset would carry over from the index shown before.
  ASSERT_TRUE(view->Init([](SceneObject* cell, int index) {
    cell->transform()->Find("Label")->sceneObject()->GetComponent<engine::Text>()->SetText("Row " +
                                                                                           std::to_string(index));
    cell->GetComponent<engine::Image>()->SetColor(index % 2 ? engine::Color{0.9f, 0.8f, 0.4f, 1}
                                                            : engine::Color{0.5f, 0.8f, 0.9f, 1});
  }));
  view->ShowList(30);
  // Scrolled by a line and a half: the top line is cut by the view's edge.
  list->GetComponent<engine::ScrollView>()->content->SetAnchoredPosition({0, 51});
  // Cells are 30 high with a spacing of 4, so a line takes 34 and the offset of 51 is 1.5 lines.
  // This frame lets the view respond to the new position before it is drawn.
  Step();
  EXPECT_EQ(view->minIndex(), 0);
  auto picture = engine::Snapshot::Render();
  ASSERT_TRUE(picture);
  testsupport::ExpectMatchesPng(*picture, "tests/shell/ui/widgets/expected", "circular_grid.png");
}

}  // namespace
