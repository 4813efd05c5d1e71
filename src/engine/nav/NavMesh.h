#pragma once
// A navigation mesh on Recast/Detour: built once from a soup of world-space
// triangles (the static scenery), then asked for paths and nearest points.
// One tile covers the whole map. Detour stays behind this class: nothing of
// it shows in this header except the handles the crowd needs.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/Math.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace bw {

// How the mesh is cut from the scenery: the agent it is made for and the
// grid it is sampled on. Metres and degrees.
struct NavMeshBuildDesc {
  float agentRadius = 0.4f;    // walls are kept this far from the walkable edge
  float agentHeight = 1.8f;    // the least headroom a walkable surface needs
  float agentClimb = 0.4f;     // the highest step walked up without a ramp
  float agentSlope = 45.0f;    // the steepest walkable surface, degrees
  float cellSize = 0.3f;       // horizontal grid step
  float cellHeight = 0.1f;     // vertical grid step: surfaces lie up to one above the scenery
};

// Triangles in world space: three indices into `points` each. Outward faces
// are those whose (b − a) × (c − a) points away from the solid (up for a floor).
struct NavGeometry {
  std::vector<Vec3> points;
  std::vector<int> triangles;
  void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
  bool empty() const { return triangles.empty(); }
};

class NavMesh {
 public:
  NavMesh();
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Replaces the mesh. False, with a log line, when the geometry gives no
  // walkable area (the mesh is then empty and every query finds nothing).
  bool build(const NavGeometry& geometry, const NavMeshBuildDesc& desc);
  bool empty() const { return polyCount_ == 0; }
  int polyCount() const { return polyCount_; }
  // Wall-clock milliseconds the last build took.
  double buildMilliseconds() const { return buildMs_; }

  // The point of the mesh nearest to `point`, if one lies within
  // `maxDistance` metres of it.
  std::optional<Vec3> nearestPoint(const Vec3& point, float maxDistance) const;
  // The corners of the shortest path over the mesh from `from` to `to`
  // (both first taken to the mesh within `snapDistance`), start and end
  // included; empty when either end is off the mesh. When `to` cannot be
  // reached the path ends at the reachable point nearest to it.
  std::vector<Vec3> findPath(const Vec3& from, const Vec3& to, float snapDistance = 2.0f) const;

  // For the crowd (engine side).
  dtNavMesh* detourMesh() const { return mesh_; }
  dtNavMeshQuery* detourQuery() const { return query_; }
  // The polygon nearest to `point` within the box of half sizes `extents`, and
  // the point on it; 0 when none.
  uint64_t nearestPoly(const Vec3& point, const Vec3& extents, Vec3* onMesh) const;

 private:
  void clear();

  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  int polyCount_ = 0;
  double buildMs_ = 0;
};

}  // namespace bw
