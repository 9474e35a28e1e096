#pragma once
// Where a graphic builds its mesh and mesh effects change it: vertices and
// triangles, read and written by index, or as a flat triangle stream (three
// vertices per triangle, shared vertices repeated).
//
//   builder.Clear();
//   builder.AddQuad({tl, tr, br, bl});   // triangles (0,1,2) and (2,3,0)
//   MeshVertex v = builder.GetVertex(0);
//   v.color = Color32{255, 0, 0, 255};
//   builder.SetVertex(0, v);
//
// Storage is kept across Clear(), so rebuilding a mesh of the same size
// allocates nothing.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ui/mesh/mesh.h"

namespace engine {

class MeshBuilder {
 public:
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  // Three per triangle.
  int indexCount() const { return static_cast<int>(indices_.size()); }
  int triangleCount() const { return indexCount() / 3; }
  const std::vector<MeshVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

  void Clear();
  void AddVertex(const MeshVertex& v) { vertices_.push_back(v); }
  void AddVertex(Vector3 position, Color32 color, Vector2 uv0) { AddVertex(MeshVertex::At(position, color, uv0)); }
  // Indices into the vertices added so far; out of range throws
  // std::out_of_range.
  void AddTriangle(int a, int b, int c);
  // Four vertices in order (top-left, top-right, bottom-right, bottom-left
  // for text), then the triangles (0,1,2) and (2,3,0) over them.
  void AddQuad(std::span<const MeshVertex, 4> quad);
  void AddQuad(const std::array<MeshVertex, 4>& quad) { AddQuad(std::span<const MeshVertex, 4>(quad)); }

  // Out of range throws std::out_of_range.
  MeshVertex GetVertex(int index) const;
  void SetVertex(int index, const MeshVertex& v);

  // Three vertices per triangle, in triangle order.
  void GetTriangleStream(std::vector<MeshVertex>& out) const;
  // Replaces the content with a triangle stream (its size a multiple of
  // three; a rest is dropped), one vertex per stream entry.
  void SetTriangleStream(std::span<const MeshVertex> stream);
  // Appends triangles from a stream without sharing vertices.
  void AddTriangleStream(std::span<const MeshVertex> stream);
  // Adds vertices and the triangles given by `indices` (relative to the
  // first added vertex).
  void AddVerticesAndTriangles(std::span<const MeshVertex> vertices, std::span<const uint32_t> indices);

  // Copies into `mesh` (replacing what it held).
  void FillMesh(Mesh& mesh) const;

 private:
  std::vector<MeshVertex> vertices_;
  std::vector<uint32_t> indices_;
};

}  // namespace engine
