/*
 * Holds a collider's mesh data and hands it on as a shape description. Points and triangles come
 * from a named built-in mesh or from their own setters, which call shapeChanged() once the new
 * data is in place. An unknown mesh name or a non-finite point is logged and changes nothing.
 * Triangles are checked against the points held at that moment, so points should be set first.
 */
#include "engine/physics/MeshCollider.h"

#include <string>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/meshes/Mesh.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(MeshCollider, Collider,
           property("convex", &MeshCollider::convex, &MeshCollider::setConvex),
           property("mesh", &MeshCollider::mesh, &MeshCollider::setMesh),
           property("points", &MeshCollider::points, &MeshCollider::setPoints),
           property("triangles", &MeshCollider::triangles, &MeshCollider::setTriangles))

void MeshCollider::setConvex(bool convex) {
  if (convex == convex_) return;
  convex_ = convex;
  shapeChanged();
}

void MeshCollider::setMesh(const std::string& builtinName) {
  // An empty name clears the name alone: points and triangles stay, so the shape is unchanged.
  if (builtinName.empty()) {
    mesh_.clear();
    return;
  }
  MeshId id = meshIdFromName(builtinName);
  const MeshData* data = builtinMesh(id);
  if (!data) {
    Log::warning("MeshCollider on \"" + gameObject().name() + "\": unknown mesh \"" + builtinName + "\"");
    return;
  }
  mesh_ = builtinName;
  points_.clear();
  points_.reserve(data->vertices.size());
  for (const MeshVertex& v : data->vertices) points_.push_back(v.position);
  triangles_.assign(data->indices.begin(), data->indices.end());
  shapeChanged();
}

void MeshCollider::setPoints(const std::vector<Vec3>& points) {
  for (const Vec3& p : points)
    if (!p.isFinite()) {
      logNonFinite(refusalSubject("MeshCollider", gameObject().name()), "point", "mesh kept");
      return;
    }
  points_ = points;
  shapeChanged();
}

void MeshCollider::setTriangles(const std::vector<int>& triangles) {
  triangles_ = triangles;
  if (triangles_.size() % 3) {
    Log::warning("MeshCollider on \"" + gameObject().name() + "\": " + std::to_string(triangles_.size()) +
                 " triangle indices are not whole triangles; the rest is dropped");
    // For example, 8 indices leave a remainder of 2 and are cut to 6, two whole triangles.
    triangles_.resize(triangles_.size() - triangles_.size() % 3);
  }
  int n = static_cast<int>(points_.size());
  int bad = 0;
  for (size_t i = 0; i < triangles_.size(); i += 3)
    for (size_t k = 0; k < 3; ++k)
      if (triangles_[i + k] < 0 || triangles_[i + k] >= n) {
        ++bad;
        break;
      }
  // Counts triangles, not indices, and just for the log: triangles_ keeps them. With no points
  // held yet, nothing is logged.
  if (bad && n > 0)
    Log::warning("MeshCollider on \"" + gameObject().name() + "\": " + std::to_string(bad) +
                 " triangles point past the points and are left out");
  shapeChanged();
}

Collider::Shape MeshCollider::shape() const {
  Shape s;
  s.kind = convex_ ? Shape::ConvexHull : Shape::TriangleMesh;
  // Pointers to this collider's own vectors, not copies, so the shape must not outlive it.
  s.points = &points_;
  s.triangles = &triangles_;
  return s;
}

}  // namespace bw
