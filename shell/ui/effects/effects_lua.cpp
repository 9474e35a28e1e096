// Script face of the mesh effects: VHGradient (topColor, bottomColor,
// ModifyMesh) and VHGreyImageAndText (setGrey) from their descriptions,
// and the MeshBuilder a script hands to ModifyMesh:
//   local mesh = MeshBuilder.New()
//   mesh:AddVertex({x=0, y=0, z=0}, {r=1, g=1, b=1, a=1}, {x=0, y=0})
//   gradient:ModifyMesh(mesh)
//   local c = mesh:GetColor(0)   -- {r=, g=, b=, a=}, 0..1
#include <memory>
#include <optional>

#include "engine/ui/mesh/mesh_builder.h"
#include "lua/class.h"
#include "shell/bindings.h"

namespace shell {
namespace {

using engine::MeshBuilder;

void BindMeshBuilder(lua::State& state) {
  lua::Class<MeshBuilder>(state, "MeshBuilder")
      .Function("New", [] { return std::make_shared<MeshBuilder>(); })
      .Property("vertexCount", &MeshBuilder::vertexCount)
      .Property("indexCount", &MeshBuilder::indexCount)
      .Method("Clear", &MeshBuilder::Clear)
      .Method("AddVertex",
              [](MeshBuilder& m, engine::Vector3 position, engine::Color color, std::optional<engine::Vector2> uv0) {
                m.AddVertex(position, engine::Rgba8::From(color), uv0.value_or(engine::Vector2{}));
              })
      .Method("AddTriangle", [](MeshBuilder& m, int a, int b, int c) { m.AddTriangle(a, b, c); })
      .Method("GetPosition", [](const MeshBuilder& m, int i) { return m.GetVertex(i).position; })
      .Method("GetUv0", [](const MeshBuilder& m, int i) { return m.GetVertex(i).uv0; })
      .Method("GetColor", [](const MeshBuilder& m, int i) {
        const engine::Rgba8 c = m.GetVertex(i).color;
        return engine::Color{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
      });
}

}  // namespace

void BindEffects(lua::State& state) { BindMeshBuilder(state); }

}  // namespace shell
