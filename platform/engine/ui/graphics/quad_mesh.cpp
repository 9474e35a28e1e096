#include "engine/ui/graphics/quad_mesh.h"

#include "engine/ui/mesh/mesh_builder.h"

namespace engine {

void AddRectQuad(MeshBuilder& builder, Rect rect, Rect uv, Color32 color) {
  const int start = builder.vertexCount();
  builder.AddVertex({rect.xMin(), rect.yMin(), 0}, color, {uv.xMin(), uv.yMin()});
  builder.AddVertex({rect.xMin(), rect.yMax(), 0}, color, {uv.xMin(), uv.yMax()});
  builder.AddVertex({rect.xMax(), rect.yMax(), 0}, color, {uv.xMax(), uv.yMax()});
  builder.AddVertex({rect.xMax(), rect.yMin(), 0}, color, {uv.xMax(), uv.yMin()});
  builder.AddTriangle(start, start + 1, start + 2);
  builder.AddTriangle(start + 2, start + 3, start);
}

}  // namespace engine
