#pragma once
// The mesh a graphic hands to the canvas: vertices and triangles (three
// indices each, into `vertices`).
#include <cstdint>
#include <vector>

#include "engine/ui/mesh/mesh_vertex.h"

namespace engine {

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;

  void Clear() {
    vertices.clear();
    indices.clear();
  }
  bool empty() const { return indices.empty(); }
};

}  // namespace engine
