#include "engine/ui/mesh/mesh_builder.h"

#include <stdexcept>
#include <string>

namespace engine {
namespace {

void CheckIndex(int index, size_t size, const char* what) {
  if (index < 0 || static_cast<size_t>(index) >= size)
    throw std::out_of_range(std::string(what) + ": vertex index " + std::to_string(index) + " out of 0.." +
                            std::to_string(static_cast<long long>(size) - 1));
}

}  // namespace

void MeshBuilder::Clear() {
  vertices_.clear();
  indices_.clear();
}

void MeshBuilder::AddTriangle(int a, int b, int c) {
  for (int i : {a, b, c}) CheckIndex(i, vertices_.size(), "MeshBuilder::AddTriangle");
  indices_.push_back(static_cast<uint32_t>(a));
  indices_.push_back(static_cast<uint32_t>(b));
  indices_.push_back(static_cast<uint32_t>(c));
}

void MeshBuilder::AddQuad(std::span<const MeshVertex, 4> quad) {
  const auto start = static_cast<uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), quad.begin(), quad.end());
  for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) indices_.push_back(start + i);
}

MeshVertex MeshBuilder::GetVertex(int index) const {
  CheckIndex(index, vertices_.size(), "MeshBuilder::GetVertex");
  return vertices_[static_cast<size_t>(index)];
}

void MeshBuilder::SetVertex(int index, const MeshVertex& v) {
  CheckIndex(index, vertices_.size(), "MeshBuilder::SetVertex");
  vertices_[static_cast<size_t>(index)] = v;
}

void MeshBuilder::GetTriangleStream(std::vector<MeshVertex>& out) const {
  out.clear();
  out.reserve(indices_.size());
  for (uint32_t i : indices_) out.push_back(vertices_[i]);
}

void MeshBuilder::SetTriangleStream(std::span<const MeshVertex> stream) {
  Clear();
  AddTriangleStream(stream);
}

void MeshBuilder::AddTriangleStream(std::span<const MeshVertex> stream) {
  const size_t whole = stream.size() - stream.size() % 3;
  for (size_t i = 0; i < whole; ++i) {
    indices_.push_back(static_cast<uint32_t>(vertices_.size()));
    vertices_.push_back(stream[i]);
  }
}

void MeshBuilder::AddVerticesAndTriangles(std::span<const MeshVertex> vertices, std::span<const uint32_t> indices) {
  const auto start = static_cast<uint32_t>(vertices_.size());
  for (uint32_t i : indices)
    if (i >= vertices.size())
      throw std::out_of_range("MeshBuilder::AddVerticesAndTriangles: index " + std::to_string(i) + " out of 0.." +
                              std::to_string(static_cast<long long>(vertices.size()) - 1));
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  for (uint32_t i : indices) indices_.push_back(start + i);
}

void MeshBuilder::FillMesh(Mesh& mesh) const {
  mesh.vertices.assign(vertices_.begin(), vertices_.end());
  mesh.indices.assign(indices_.begin(), indices_.end());
}

}  // namespace engine
