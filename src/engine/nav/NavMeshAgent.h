#pragma once
// An agent that walks its object over the scene's navigation mesh, through
// Detour's crowd: it steers along the path to its destination, slows at the
// end, keeps clear of the other agents and stands on the mesh's surface.
// Its object's position is the agent's foot point raised by `baseOffset`.
// Speeds in m/s, accelerations in m/s², sizes in metres.
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace bw {

class NavMeshAgent : public Component {
  BW_COMPONENT(NavMeshAgent)
 public:
  float speed = 3.5f;
  float acceleration = 8.0f;
  float radius = 0.5f;
  float height = 2.0f;
  float stoppingDistance = 0.0f;  // arrives (stops) this far from the destination
  float baseOffset = 0.0f;        // the object's height above the mesh
  bool avoidOthers = true;        // crowd avoidance and separation

  // Sets the destination and plans the path to it. A point off the mesh (or
  // an agent not on one) is logged and changes nothing; false then.
  bool setDestination(const Vec3& target);
  // Moves the agent at once (a teleport), kept on the mesh.
  void warp(const Vec3& position);

  const Vec3& destination() const { return destination_; }
  bool hasPath() const { return hasPath_; }
  // Corners of the path being followed, from where it was planned to the
  // destination, once the crowd has planned it.
  const std::vector<Vec3>& path() const { return path_; }
  const Vec3& velocity() const { return velocity_; }
  bool isOnNavMesh() const { return crowdIndex_ >= 0; }

  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class NavWorld;
  void join();

  Vec3 destination_;
  bool hasPath_ = false;
  bool pathPending_ = false;
  std::vector<Vec3> path_;
  Vec3 velocity_;
  int crowdIndex_ = -1;
  bool started_ = false;
  // The parameters last given to the crowd, to notice edits.
  float appliedSpeed_ = -1, appliedAcceleration_ = -1, appliedRadius_ = -1, appliedHeight_ = -1;
  bool appliedAvoid_ = true;
};

}  // namespace bw
