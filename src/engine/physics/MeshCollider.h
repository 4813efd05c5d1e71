#pragma once
// A collider from a mesh: with `convex` on, the convex hull of the points
// (for moving bodies); with it off, the triangle mesh itself, for static map
// geometry (and kinematic bodies). A non-convex mesh on a dynamic body is
// treated as its convex hull, with a log line. The points come from a
// built-in mesh by name ("cube", "wedge", ...) or are set from code.
#include <string>
#include <vector>

#include "engine/physics/Collider.h"

namespace bw {

class MeshCollider : public Collider {
  BW_COMPONENT(MeshCollider)
 public:
  MeshCollider() = default;

  bool convex() const { return convex_; }
  void setConvex(bool convex);

  // A built-in mesh's name; replaces the points and triangles. An unknown
  // name is logged and changes nothing.
  const std::string& mesh() const { return mesh_; }
  void setMesh(const std::string& builtinName);

  // Local points (metres before scale) and triangles (three point indices
  // each; indices out of range drop their triangle with a log line).
  const std::vector<Vec3>& points() const { return points_; }
  const std::vector<int>& triangles() const { return triangles_; }
  void setPoints(const std::vector<Vec3>& points);
  void setTriangles(const std::vector<int>& triangles);

  Shape shape() const override;

 private:
  bool convex_ = false;
  std::string mesh_;
  std::vector<Vec3> points_;
  std::vector<int> triangles_;
};

}  // namespace bw
