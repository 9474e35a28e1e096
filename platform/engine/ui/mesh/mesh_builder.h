#pragma once
// Where a graphic builds its mesh and mesh effects change it: vertices and
// triangles, read and written by index, or as a flat triangle stream (three
// vertices per triangle, shared vertices repeated).
//
//   builder.Clear();
//   builder.AddQuad({tl, tr, br, bl});   // triangles (0,1,2) and (2,3,0)
//   MeshVertex v = builder.GetVertex(0);
//   v.color = Rgba8{255, 0, 0, 255};
//   builder.SetVertex(0, v);
//
// Storage is kept across Clear() (its elements too, overwritten when used
// again), so rebuilding a mesh of the same size allocates nothing and
// writes each vertex once.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ui/mesh/mesh.h"

namespace engine {

class MeshBuilder {
 public:
  int vertexCount() const { return static_cast<int>(vertexCount_); }
  // Three per triangle.
  int indexCount() const { return static_cast<int>(indexCount_); }
  int triangleCount() const { return indexCount() / 3; }
  std::span<const MeshVertex> vertices() const { return {vertices_.data(), vertexCount_}; }
  std::span<const uint32_t> indices() const { return {indices_.data(), indexCount_}; }

  void Clear();
  void AddVertex(const MeshVertex& v) { *WriteVertices(1) = v; }
  void AddVertex(Vector3 position, Rgba8 color, Vector2 uv0) { AddVertex(MeshVertex::At(position, color, uv0)); }
  // Indices into the vertices added so far; out of range throws
  // std::out_of_range.
  void AddTriangle(int a, int b, int c);
  // Four vertices in order (top-left, top-right, bottom-right, bottom-left
  // for text), then the triangles (0,1,2) and (2,3,0) over them.
  void AddQuad(std::span<const MeshVertex, 4> quad);
  void AddQuad(const std::array<MeshVertex, 4>& quad) { AddQuad(std::span<const MeshVertex, 4>(quad)); }
  // Many quads in one go: `quad(i, add)` adds the four vertices of quad i
  // (AddQuad's order) with add(position, color, uv0), or add(position,
  // color, uv0, uv1), the default normal and tangent. Each vertex is written
  // once, and only in part where the storage already holds the defaults:
  // the mesh of a long text is hundreds of kilobytes.
  template <class FillQuad>
  void AddQuads(size_t count, FillQuad&& quad) {
    const size_t start = vertexCount_;
    MeshVertex* out = GrowVertices(count * 4);
    // Slots still holding the default normal, tangent and uv2-uv3 (a zero
    // uv1) get only what differs.
    MeshVertex* const defaultsEnd = vertices_.data() + std::max(defaultsUpTo_, start);
    MeshVertex* const zeroUv1End = vertices_.data() + std::max(zeroUv1UpTo_, start);
    bool uv1Written = false;
    const auto add = [&out, defaultsEnd, zeroUv1End, &uv1Written](Vector3 position, Rgba8 color, Vector2 uv0,
                                                                  auto... uv1) {
      static_assert(sizeof...(uv1) <= 1, "add(position, color, uv0[, uv1])");
      if (out >= defaultsEnd) {
        static const MeshVertex kDefault;
        out->normal = kDefault.normal;
        out->tangent = kDefault.tangent;
        out->uv2 = out->uv3 = Vector2{};
      }
      if constexpr (sizeof...(uv1) == 1) {
        out->uv1 = Vector2(uv1...);
        uv1Written = true;
      } else if (out >= zeroUv1End) {
        out->uv1 = Vector2{};
      }
      out->position = position;
      out->color = color;
      out->uv0 = uv0;
      ++out;
    };
    for (size_t i = 0; i < count; ++i) quad(i, add);
    if (defaultsUpTo_ >= start) defaultsUpTo_ = std::max(defaultsUpTo_, vertexCount_);
    if (uv1Written) zeroUv1UpTo_ = std::min(zeroUv1UpTo_, start);
    else if (zeroUv1UpTo_ >= start) zeroUv1UpTo_ = std::max(zeroUv1UpTo_, vertexCount_);
    AddQuadIndices(static_cast<uint32_t>(start), count);
  }

  // Out of range throws std::out_of_range.
  MeshVertex GetVertex(int index) const;
  void SetVertex(int index, const MeshVertex& v);

  // Three vertices per triangle, in triangle order.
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
  // Room for `count` more vertices (or indices), to be written by the
  // caller; WriteVertices for whole vertices of any content.
  MeshVertex* GrowVertices(size_t count);
  MeshVertex* WriteVertices(size_t count);
  uint32_t* GrowIndices(size_t count);
  // The two triangles of each of `count` quads whose vertices start at `start`.
  void AddQuadIndices(uint32_t start, size_t count);

  // Elements past the counts are left from earlier meshes.
  std::vector<MeshVertex> vertices_;
  std::vector<uint32_t> indices_;
  size_t vertexCount_ = 0, indexCount_ = 0;
  // Storage slots [0, defaultsUpTo_) hold the default normal, tangent and
  // uv2-uv3; slots [0, zeroUv1UpTo_) a zero uv1.
  size_t defaultsUpTo_ = 0;
  size_t zeroUv1UpTo_ = 0;
};

}  // namespace engine
