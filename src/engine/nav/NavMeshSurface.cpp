/*
 * Passes the component's agent and grid settings to the scene's NavWorld on awake, then on start
 * asks for the mesh and copies its polygon count and build time into reflected fields.
 */
#include "engine/nav/NavMeshSurface.h"

#include "engine/nav/NavWorld.h"

namespace bw {

BW_REFLECT(NavMeshSurface, Component, field("agentRadius", &NavMeshSurface::agentRadius),
           field("agentHeight", &NavMeshSurface::agentHeight), field("agentClimb", &NavMeshSurface::agentClimb),
           field("agentSlope", &NavMeshSurface::agentSlope), field("cellSize", &NavMeshSurface::cellSize),
           field("cellHeight", &NavMeshSurface::cellHeight), field("polygons", &NavMeshSurface::polygons_),
           field("buildMilliseconds", &NavMeshSurface::buildMilliseconds_))

NavMeshBuildDesc NavMeshSurface::desc() const {
  NavMeshBuildDesc d;
  d.agentRadius = agentRadius;
  d.agentHeight = agentHeight;
  d.agentClimb = agentClimb;
  d.agentSlope = agentSlope;
  d.cellSize = cellSize;
  d.cellHeight = cellHeight;
  return d;
}

// Settings are copied here, ahead of the build request in start; this component does not pass on
// later edits to its fields.
void NavMeshSurface::awake() { NavWorld::of(scene()).setBuildDesc(desc()); }

// On the map's first frame every static collider of the file is in place.
void NavMeshSurface::start() {
  NavWorld& nav = NavWorld::of(scene());
  nav.ensureBuilt();
  // Read only after ensureBuilt: a failed NavMesh::build leaves 0 polygons but still records its
  // time.
  polygons_ = nav.mesh().polyCount();
  buildMilliseconds_ = static_cast<float>(nav.mesh().buildMilliseconds());
}

}  // namespace bw
