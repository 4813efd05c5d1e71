#pragma once
// The scene's navigation settings: the agent the mesh is cut for and the
// grid it is sampled on (metres, degrees). One on a map, on any object; on
// its first frame the scene's mesh is built from the static colliders with
// these values. A scene without one builds with the defaults when an agent
// first needs the mesh.
#include "engine/nav/NavMesh.h"
#include "engine/scene/Component.h"

namespace bw {

class NavMeshSurface : public Component {
  BW_COMPONENT(NavMeshSurface)
 public:
  float agentRadius = NavMeshBuildDesc{}.agentRadius;
  float agentHeight = NavMeshBuildDesc{}.agentHeight;
  float agentClimb = NavMeshBuildDesc{}.agentClimb;
  float agentSlope = NavMeshBuildDesc{}.agentSlope;
  float cellSize = NavMeshBuildDesc{}.cellSize;
  float cellHeight = NavMeshBuildDesc{}.cellHeight;

  NavMeshBuildDesc desc() const;

  void awake() override;
  void start() override;

 private:
  int polygons_ = 0;  // of the built mesh (0 before the build or when nothing is walkable)
  float buildMilliseconds_ = 0;
};

}  // namespace bw
