#pragma once
// The navigation state of one scene (a SceneExtension): the mesh cut from the
// scene's static colliders and the Detour crowd that moves its agents. The
// mesh is built once, when first needed after the scene is made (the scene's
// NavMeshSurface asks on its first frame); scenery changed later is not
// re-cut. The crowd steps once every physics step, just before the
// simulation, so an agent's trigger volumes are where the agent is. An agent
// whose object carries a CharacterController is solid: it walks only as far
// as its capsule gets, so what was spawned since the mesh was cut, and the
// player, hold it back.
#include <memory>
#include <optional>
#include <vector>

#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"

class dtCrowd;
struct dtCrowdAgentParams;

namespace bw {

class CharacterController;
class NavMeshAgent;

class NavWorld : public SceneExtension, private PhysicsWorld::StepHook {
 public:
  explicit NavWorld(Scene& scene);
  ~NavWorld() override;
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  static NavWorld& of(Scene& scene) { return scene.extension<NavWorld>(); }

  // The settings the next build uses (the scene's NavMeshSurface sets them).
  void setBuildDesc(const NavMeshBuildDesc& desc) { desc_ = desc; }
  // Cuts the mesh from the scene's static colliders now, if not done yet.
  void ensureBuilt();
  const NavMesh& mesh() {
    ensureBuilt();
    return mesh_;
  }
  // The triangles of every enabled, solid collider with no rigid body above
  // it on an active object (boxes, meshes; round shapes as their bounds).
  static NavGeometry staticGeometry(Scene& scene);

  // The point of the mesh nearest to `point` within `maxDistance` metres.
  std::optional<Vec3> nearestPoint(const Vec3& point, float maxDistance);

  // ---- the crowd (NavMeshAgent's side) ----
  // Places the agent on the mesh near its position; false (with a log line)
  // when there is no mesh or no mesh near it.
  bool addAgent(NavMeshAgent& agent);
  void removeAgent(NavMeshAgent& agent);
  bool requestTarget(NavMeshAgent& agent, const Vec3& target);
  void warpAgent(NavMeshAgent& agent, const Vec3& position);
  int agentCount() const { return agentCount_; }
  // One crowd update of `dt` seconds; agents' objects take their new poses.
  void step(float dt);

  static constexpr int kMaxAgents = 256;
  // The largest agent radius the crowd's neighbour grid is laid out for, metres.
  static constexpr float kMaxAgentRadius = 4.0f;
  // How every crowd here is set up and how an agent's fields become Detour's
  // parameters (the navigation benchmark's bare crowd uses the same).
  static void setUpCrowd(dtCrowd& crowd);
  static void crowdParams(const NavMeshAgent& agent, dtCrowdAgentParams& out);

 private:
  void beforeSimulation(PhysicsWorld&, float dt) override { step(dt); }
  void pushParams(NavMeshAgent& agent);
  // Moves an agent whose object carries a character capsule: see the .cpp.
  Vec3 walkSolid(NavMeshAgent& agent, CharacterController& body, const Vec3& feet, float dt);

  Scene& scene_;
  NavMeshBuildDesc desc_;
  NavMesh mesh_;
  bool built_ = false;
  dtCrowd* crowd_ = nullptr;
  std::vector<Ref<NavMeshAgent>> slots_;  // by crowd index
  int agentCount_ = 0;
  bool hooked_ = false;
};

}  // namespace bw
