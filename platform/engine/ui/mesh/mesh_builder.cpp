/*
 * Appends vertices and triangle indices to two vectors whose size never shrinks; separate counts
 * mark the part in use. Appends reserve slots through the Grow and Write helpers and then fill the
 * returned pointer, which holds only until the same storage grows again. Two marks record how many
 * leading slots still hold default attributes, so that AddQuads can skip writing them. Code that
 * writes whole vertices has to lower those marks.
 */
#include "engine/ui/mesh/mesh_builder.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

// The size is made signed before 1 is taken off, so an empty mesh reports "0..-1" instead of a
// huge number.
void CheckIndex(int index, size_t size, const char* what) {
  if (index < 0 || static_cast<size_t>(index) >= size)
    throw std::out_of_range(std::string(what) + ": vertex index " + std::to_string(index) + " out of 0.." +
                            std::to_string(static_cast<long long>(size) - 1));
}

// Grows by doubling, like push_back, so appending one at a time stays cheap.
template <class T>
T* Grow(std::vector<T>& storage, size_t& used, size_t count) {
  const size_t need = used + count;
  // After a Clear the vector is usually larger than needed: with 100 slots and none used, asking
  // for 4 returns slot 0 and leaves the old elements as they are.
  if (need > storage.size()) {
    if (need > storage.capacity()) storage.reserve(std::max(need, storage.capacity() * 2));
    storage.resize(need);
  }
  T* out = storage.data() + used;
  used = need;
  return out;
}

template <class T>
bool Overlaps(std::span<const T> view, const std::vector<T>& storage) {
  if (view.empty() || storage.empty()) return false;
  // std::less orders pointers into unrelated arrays, for which the plain operator gives no
  // guaranteed result.
  const std::less<const T*> before;
  const T* begin = storage.data();
  return before(view.data(), begin + storage.size()) && before(begin, view.data() + view.size());
}

}  // namespace

// The default marks stay, since they describe storage slots and not the current mesh.
void MeshBuilder::Clear() {
  vertexCount_ = 0;
  indexCount_ = 0;
}

// Grown storage holds default vertices: the defaults run on if they reached its end.
MeshVertex* MeshBuilder::GrowVertices(size_t count) {
  const size_t before = vertices_.size();
  MeshVertex* out = Grow(vertices_, vertexCount_, count);
  // With 8 slots and a mark of 8, growth to 12 moves the mark to 12; a mark of 5 stays, because
  // slots 5 to 7 may hold anything.
  if (defaultsUpTo_ == before) defaultsUpTo_ = vertices_.size();
  if (zeroUv1UpTo_ == before) zeroUv1UpTo_ = vertices_.size();
  return out;
}

MeshVertex* MeshBuilder::WriteVertices(size_t count) {
  const size_t start = vertexCount_;
  MeshVertex* out = GrowVertices(count);
  // The caller may write any normal or uv here, so nothing from the first new slot on counts as
  // default.
  defaultsUpTo_ = std::min(defaultsUpTo_, start);
  zeroUv1UpTo_ = std::min(zeroUv1UpTo_, start);
  return out;
}
uint32_t* MeshBuilder::GrowIndices(size_t count) { return Grow(indices_, indexCount_, count); }

void MeshBuilder::AddTriangle(int a, int b, int c) {
  // All three are checked before storage grows, so a throw leaves the mesh unchanged.
  for (int i : {a, b, c}) CheckIndex(i, vertexCount_, "MeshBuilder::AddTriangle");
  uint32_t* out = GrowIndices(3);
  out[0] = static_cast<uint32_t>(a);
  out[1] = static_cast<uint32_t>(b);
  out[2] = static_cast<uint32_t>(c);
}

void MeshBuilder::AddQuad(std::span<const MeshVertex, 4> quad) {
  // Read before WriteVertices, which advances the count.
  const auto start = static_cast<uint32_t>(vertexCount_);
  std::copy(quad.begin(), quad.end(), WriteVertices(4));
  AddQuadIndices(start, 1);
}

void MeshBuilder::AddQuadIndices(uint32_t start, size_t count) {
  uint32_t* out = GrowIndices(count * 6);
  for (size_t q = 0; q < count; ++q, out += 6) {
    const auto v = static_cast<uint32_t>(start + q * 4);
    // For start 4 and q 1, v is 8 and the triangles are (8, 9, 10) and (10, 11, 8).
    out[0] = v, out[1] = v + 1, out[2] = v + 2, out[3] = v + 2, out[4] = v + 3, out[5] = v;
  }
}

MeshVertex MeshBuilder::GetVertex(int index) const {
  CheckIndex(index, vertexCount_, "MeshBuilder::GetVertex");
  return vertices_[static_cast<size_t>(index)];
}

void MeshBuilder::SetVertex(int index, const MeshVertex& v) {
  CheckIndex(index, vertexCount_, "MeshBuilder::SetVertex");
  // A mark can only describe a leading run, so later slots are given up too, even if untouched.
  defaultsUpTo_ = std::min(defaultsUpTo_, static_cast<size_t>(index));
  zeroUv1UpTo_ = std::min(zeroUv1UpTo_, static_cast<size_t>(index));
  vertices_[static_cast<size_t>(index)] = v;
}

void MeshBuilder::SetTriangleStream(std::span<const MeshVertex> stream) {
  // Clear resets only the counts, so a stream viewing this builder's vertices is still intact when
  // AddTriangleStream copies it.
  Clear();
  AddTriangleStream(stream);
}

// The spans handed in may view this builder's own storage (vertices()):
// such a view is copied before anything grows.
void MeshBuilder::AddTriangleStream(std::span<const MeshVertex> stream) {
  std::vector<MeshVertex> own;
  if (Overlaps(stream, vertices_)) {
    own.assign(stream.begin(), stream.end());
    stream = own;
  }
  // A stream of 7 entries adds 6 vertices.
  const size_t whole = stream.size() - stream.size() % 3;
  const auto start = static_cast<uint32_t>(vertexCount_);
  std::copy(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(whole), WriteVertices(whole));
  uint32_t* out = GrowIndices(whole);
  for (size_t i = 0; i < whole; ++i) out[i] = start + static_cast<uint32_t>(i);
}

void MeshBuilder::AddVerticesAndTriangles(std::span<const MeshVertex> vertices, std::span<const uint32_t> indices) {
  // Checked before anything is added, against the vertices passed in and not those already held.
  for (uint32_t i : indices)
    if (i >= vertices.size())
      throw std::out_of_range("MeshBuilder::AddVerticesAndTriangles: index " + std::to_string(i) + " out of 0.." +
                              std::to_string(static_cast<long long>(vertices.size()) - 1));
  std::vector<MeshVertex> ownVertices;
  std::vector<uint32_t> ownIndices;
  if (Overlaps(vertices, vertices_)) {
    ownVertices.assign(vertices.begin(), vertices.end());
    vertices = ownVertices;
  }
  if (Overlaps(indices, indices_)) {
    ownIndices.assign(indices.begin(), indices.end());
    indices = ownIndices;
  }
  const auto start = static_cast<uint32_t>(vertexCount_);
  std::copy(vertices.begin(), vertices.end(), WriteVertices(vertices.size()));
  uint32_t* out = GrowIndices(indices.size());
  // With 10 vertices already present, index 2 becomes 12.
  for (size_t k = 0; k < indices.size(); ++k) out[k] = start + indices[k];
}

void MeshBuilder::FillMesh(Mesh& mesh) const {
  // Only the counted part is copied; slots left from a larger earlier mesh stay behind.
  mesh.vertices.assign(vertices_.begin(), vertices_.begin() + static_cast<ptrdiff_t>(vertexCount_));
  mesh.indices.assign(indices_.begin(), indices_.begin() + static_cast<ptrdiff_t>(indexCount_));
}

}  // namespace engine
