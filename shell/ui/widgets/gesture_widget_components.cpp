// The one description of the paged views, the pinch zoom, the drag panel,
// the toolbar, the double-click listener and the gift-crate popup, with the
// forms scripts call with Lua functions or without an event.
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "lua/engine_view/script_face.h"
#include "lua/value.h"
#include "shell/ui/widgets/button_double_click_listener.h"
#include "shell/ui/widgets/drag_panel.h"
#include "shell/ui/widgets/gesture_widgets.h"
#include "shell/ui/widgets/gift_crate_popup_ui.h"
#include "shell/ui/widgets/my_scroll_rect_helper.h"
#include "shell/ui/widgets/scroll_page.h"
#include "shell/ui/widgets/scroll_rect_scale.h"
#include "shell/ui/widgets/tool_bar.h"

namespace shell {
namespace {

using OptValue = std::optional<lua::Value>;
using OptFunction = std::optional<lua::Function>;

// A script-visible function field: nil clears it.
template <class C>
auto FunctionField(lua::Function C::*member) {
  // Builds a getter and setter around a member pointer, which names the field and not an instance,
  // so one pair serves every C. The getter returns a reference to the stored function, and the
  // setter moves the new one in.
  return std::make_pair([member](C& c) -> const lua::Function& { return c.*member; },
                        [member](C& c, OptFunction f) { c.*member = f ? std::move(*f) : lua::Function(); });
}

// Goes through ScriptValue and not Field, because the setter has to accept an optional function.
// The builder is taken by reference and extended in place, so this can follow a finished chain of
// calls.
template <class C, class B>
void AddFunctionField(B& builder, std::string name, lua::Function C::*member) {
  auto [get, set] = FunctionField<C>(member);
  builder.ScriptValue(std::move(name), get, set);
}

// Describes MyScrollRectHelper and ScrollPage. Both builders are kept in named variables because
// their function fields are added after the chain. The drag entries accept an optional value and
// drop it, so a script can call them with an event or with nothing; BeginDrag, Drag and EndDrag
// take no argument.
void RegisterPagedViews() {
  using H = MyScrollRectHelper;
  auto helper = engine::RegisterComponent<H, engine::Behaviour>();
  helper.Field("smooting", &H::smooting)
      .Field("normalSpeed", &H::normalSpeed)
      .Field("highSpeed", &H::highSpeed)
      .Field("pageCount", &H::pageCount)
      .Field("listItem", &H::listItem)
      .Field("sensitivity", &H::sensitivity)
      .Field("nextPage", &H::nextPage)
      .Field("prePage", &H::prePage)
      .Field("onePageCount", &H::onePageCount)
      .ScriptProperty("pageIndex", &H::pageIndex)
      .ScriptProperty("isDrag", &H::isDrag)
      .ScriptProperty("isInit", &H::isInit)
      .Method("LoopRectInit", &H::LoopRectInit)
      .Method("Clear", &H::Clear)
      .Method("GetNowIndex", &H::GetNowIndex)
      .Method("BtnLeftGo", &H::BtnLeftGo)
      .Method("BtnRightGo", &H::BtnRightGo)
      .ScriptMethod("OnBeginDrag", [](H& h, OptValue) { h.BeginDrag(); })
      .ScriptMethod("OnEndDrag", [](H& h, OptValue) { h.EndDrag(); });
  AddFunctionField<H>(helper, "onValueChanged", &H::onValueChanged);

  using P = ScrollPage;
  auto page = engine::RegisterComponent<P, engine::Behaviour>();
  // The script names need not match the C++ ones: m_count reads count and m_currentPointIndex
  // reads currentPointIndex. Renaming the C++ side leaves scripts alone, but changing the text
  // breaks them.
  page.ScriptProperty("IsDrag", &P::IsDrag)
      .ScriptProperty("m_count", &P::count)
      .ScriptProperty("m_displayCount", &P::displayCount)
      .ScriptProperty("m_currentPointIndex", &P::currentPointIndex)
      .Method("InitComponent", &P::InitComponent)
      .Method("MoveScrollByIndex", &P::MoveScrollByIndex)
      // (found, index)
      .ScriptMethod("TryGetSiblingPointIndex",
                    [](P& p, double cur) {
                      // Turns the out parameter into a second return value for Lua. The index
                      // stays -1 if the call does not write it, so a script should look at the
                      // first value before using the second.
                      int result = -1;
                      const bool found = p.TryGetSiblingPointIndex(static_cast<float>(cur), &result);
                      return std::make_tuple(found, result);
                    })
      .ScriptMethod("OnBeginDrag", [](P& p, OptValue) { p.BeginDrag(); })
      .ScriptMethod("OnDrag", [](P& p, OptValue) { p.Drag(); })
      .ScriptMethod("OnEndDrag", [](P& p, OptValue) { p.EndDrag(); });
  AddFunctionField<P>(page, "onDragEndDel", &P::onDragEndDel);
  AddFunctionField<P>(page, "onOutFrontDel", &P::onOutFrontDel);
  AddFunctionField<P>(page, "onOutBehandDel", &P::onOutBehandDel);
}

// A drag a script starts or moves for a player: the pointer at `at` (screen
// pixels), moved by `delta`.
engine::PointerEvent ScriptDrag(std::optional<engine::Vector2> at, std::optional<engine::Vector2> delta = {}) {
  // The press position equals the current one, so the event shows no distance travelled since the
  // press: at (300, 200) both hold that point. A missing argument becomes a default Vector2, and
  // the other fields keep the defaults of PointerEvent.
  engine::PointerEvent e;
  e.position = at.value_or(engine::Vector2{});
  e.pressPosition = e.position;
  e.delta = delta.value_or(engine::Vector2{});
  return e;
}

void RegisterZoomAndDrag() {
  using S = ScrollRectScale;
  // The base named here is engine::ScrollView, where the other widgets of this file name
  // engine::Behaviour.
  engine::RegisterComponent<S, engine::ScrollView>()
      .Field("minScale", &S::minScale)
      .Field("maxScale", &S::maxScale)
      .Field("use", &S::use)
      .Field("zoomSpeed", &S::zoomSpeed)
      .Field("targetRect", &S::targetRect)
      .ScriptProperty("touchNum", &S::touchNum)
      .ScriptProperty("previousScale", &S::previousScale)
      .ScriptMethod("OnBeginDrag",
                    [](S& s, std::optional<engine::Vector2> at) {
                      engine::PointerEvent e = ScriptDrag(at);
                      s.OnBeginDrag(e);
                    })
      .ScriptMethod("OnDrag", [](S& s, std::optional<engine::Vector2> at) {
        // A fresh event is made for each call and nothing carries over from OnBeginDrag. The
        // pointer's position is given but no delta, so movement shows only as the difference
        // between the positions of successive calls.
        engine::PointerEvent e = ScriptDrag(at);
        s.OnDrag(e);
      });

  using D = DragPanel;
  auto drag = engine::RegisterComponent<D, engine::Behaviour>();
  drag.ScriptMethod("OnBeginDrag",
                    [](D& d, std::optional<engine::Vector2> at) {
                      engine::PointerEvent e = ScriptDrag(at);
                      // DragPanel passes pointerPress to its begin function and falls back on
                      // pressHitObject. A script-made event is given neither by ScriptDrag, so the
                      // panel's own object stands as the one pressed.
                      e.pointerPress = d.sceneObject();
                      d.OnBeginDrag(e);
                    })
      .ScriptMethod("OnDrag",
                    [](D& d, std::optional<engine::Vector2> delta) {
                      // OnDrag and OnEndDrag of the panel hand on only the delta, so the position
                      // is left out. A script's movement of (5, -3) reaches onDragDel, or
                      // onDragEndDel at the end, as the same pair.
                      engine::PointerEvent e = ScriptDrag({}, delta);
                      d.OnDrag(e);
                    })
      .ScriptMethod("OnEndDrag", [](D& d, std::optional<engine::Vector2> delta) {
        engine::PointerEvent e = ScriptDrag({}, delta);
        d.OnEndDrag(e);
      });
  AddFunctionField<D>(drag, "onBeginDragDel", &D::onBeginDragDel);
  AddFunctionField<D>(drag, "onDragDel", &D::onDragDel);
  AddFunctionField<D>(drag, "onDragEndDel", &D::onDragEndDel);
}

void RegisterToolBarAndGestures() {
  using T = ToolBar;
  engine::DefineEnum<T::myDir>("myDir", {{"vertical", T::myDir::vertical}, {"horizontal", T::myDir::horizontal}});
  // The onValueChanged entry is a method taking an index and a function, not a function field. Its
  // function is not optional, so the nil that clears the fields added by AddFunctionField has no
  // counterpart here.
  engine::RegisterComponent<T, engine::Behaviour>()
      .Field("m_toggle", &T::m_toggle)
      .Field("toolBarString", &T::toolBarString)
      .Field("orientation", &T::orientation)
      .Field("toggleGroup", &T::toggleGroup)
      .Field("width", &T::width)
      .Field("height", &T::height)
      .Field("gap", &T::gap)
      .Field("toggles", &T::toggles)
      .Field("uncheckSpr", &T::uncheckSpr)
      .Field("checkSpr", &T::checkSpr)
      .Field("padding", &T::padding)
      .Field("paddingImg", &T::paddingImg)
      .Method("init", &T::init)
      .Method("InitImage", &T::InitImage)
      .Method("SetIndex", &T::SetIndex)
      .Method("SetBadge", &T::SetBadge)
      .Method("SetText", &T::SetText)
      .ScriptMethod("onValueChanged",
                    [](T& t, int index, lua::Function onChange) { t.onValueChanged(index, std::move(onChange)); })
      .Enum<T::myDir>("myDir");

  using L = ButtonDoubleClickListener;
  // onDoubleClick is an engine::Event and not a Lua function, so it is a plain Field. clicks comes
  // from a const getter and has no setter. The script form of OnPointerClick drops its argument
  // and calls Click, so it needs no event.
  engine::RegisterComponent<L, engine::Behaviour>()
      .Field("doubleClickDuration", &L::doubleClickDuration)
      .Field("onDoubleClick", &L::onDoubleClick)
      .ScriptProperty("clicks", &L::clicks)
      .ScriptMethod("OnPointerClick", [](L& l, OptValue) { l.Click(); });

  using G = GiftCratePopupUI;
  engine::RegisterComponent<G, engine::Behaviour>()
      .Field("bg", &G::bg)
      .Field("txt", &G::txt)
      .Field("img", &G::img)
      .Field("text", &G::text)
      .Method("GetBgSize", &G::GetBgSize)
      .Method("GetTxtSize", &G::GetTxtSize);
}

}  // namespace

// The three groups sit in the unnamed namespace and can be reached only from here, so a widget
// described in a new group stays unknown until that group is called from this function.
void RegisterGestureWidgets() {
  RegisterPagedViews();
  RegisterZoomAndDrag();
  RegisterToolBarAndGestures();
}

}  // namespace shell
