// The one description of CircularScrollView: its template fields, the
// operations scripts and listeners call, its direction enum.
#include "engine/templates/component_registry.h"
#include "shell/ui/widgets/circular_scroll_view.h"

namespace shell {

// BindCircularScrollView calls this when the registry has no entry for the type yet. Init does not
// appear among the methods: it takes std::function callbacks, which the Lua binding builds from
// script functions.
void RegisterCircularScrollView() {
  using V = CircularScrollView;
  engine::DefineEnum<V::e_Direction>("e_Direction", {{"Horizontal", V::e_Direction::Horizontal},
                                                     {"Vertical", V::e_Direction::Vertical}});
  // Pointers to virtual members dispatch on the object, so the OnClickCell, OnClickExpand and
  // SetToPageIndex entries reach a derived view's overrides.
  engine::RegisterComponent<V, engine::Behaviour>()
      .Field("m_Direction", &V::m_Direction)
      .Field("m_Row", &V::m_Row)
      .Field("m_Spacing", &V::m_Spacing)
      .Field("m_CellObject", &V::m_CellObject)
      .Method("ShowList", &V::ShowList)
      .Method("UpdateList", &V::UpdateList)
      .Method("UpdateCell", &V::UpdateCell)
      .Method("UpdateSize", &V::UpdateSize)
      .Method("DisposeAll", &V::DisposeAll)
      .Method("OnClickCell", &V::OnClickCell)
      .Method("OnClickExpand", &V::OnClickExpand)
      .Method("SetToPageIndex", &V::SetToPageIndex)
      .Enum<V::e_Direction>("e_Direction");
}

}  // namespace shell
