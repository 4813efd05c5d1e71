#pragma once
// The physics state of one scene (a SceneExtension): the Bullet world, one
// body per simulated Rigidbody, one static object per collider without a body,
// the joints, and the trigger pairs. Components register themselves from
// onEnable/onDisable; the PhysicsSystem steps it; the Physics facade queries it.
// Bullet stays behind this class: nothing of it shows in this header.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

namespace bw {

class CharacterController;
class Collider;
class Joint;
class Rigidbody;

class PhysicsWorld : public SceneExtension {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& of(Scene& scene) { return scene.extension<PhysicsWorld>(); }
  Scene& scene() const { return scene_; }

  // One fixed step of `dt` seconds under `gravity` (m/s², kept until the next
  // step): applies pending changes, pushes poses the game set, simulates,
  // writes dynamic poses back and gathers trigger pairs.
  void step(float dt, const Vec3& gravity);
  // Calls onTriggerEnter/Stay/Exit for what the last step gathered.
  void deliverTriggers();
  // Applies pending structural changes now (new or removed bodies and
  // colliders, compound rebuilds, joints). Queries call it themselves.
  void flushChanges();
  // While a hold lasts, bodies that are built wait to join the broadphase
  // until the last hold ends, or until a step, a query or a flush needs the
  // world whole. A load builds thousands of bodies between its other work:
  // added one by one, their broadphase nodes lie scattered through that
  // work's memory, and every later insertion walks the tree through cache
  // misses. Added together, they lie together, and their pairs are found in
  // one pass of the tree against itself.
  void holdInsertions();
  void releaseInsertions();
  class InsertionHold {
   public:
    explicit InsertionHold(PhysicsWorld& world) : world_(world) { world_.holdInsertions(); }
    ~InsertionHold() { world_.releaseInsertions(); }
    InsertionHold(const InsertionHold&) = delete;
    InsertionHold& operator=(const InsertionHold&) = delete;

   private:
    PhysicsWorld& world_;
  };
  // Pushes transforms moved by the game to the physics now.
  void syncTransforms();

  struct Stats {
    int bodies = 0;            // simulated rigid bodies
    int staticColliders = 0;   // colliders with no body (character controllers included)
    int joints = 0;            // joints made in the world
    uint64_t compoundBuilds = 0;  // body shapes built since the world was made
    uint64_t steps = 0;
    int awakeBodies = 0;  // dynamic bodies the last step simulated (not asleep)
    int removedBelow = 0;  // bodies removed for falling below the fall depth
    int deepContacts = 0;  // contacts between moving bodies deeper than the solver may count
    uint64_t restSteps = 0;  // steps of a world at rest that Bullet was not asked to simulate
    // Where the last step's time went, milliseconds.
    double pushMs = 0;      // poses the game set, to Bullet
    double simulateMs = 0;  // Bullet's step
    double pullMs = 0;      // simulated poses back to the scene
    double triggerMs = 0;   // trigger pairs gathered
  };
  Stats stats() const;

  void onParentChanged(GameObject& obj, GameObject* oldParent) override;

  // Engine modules that act inside the step (the ray-cast vehicle) register a
  // hook: it runs every step after pending changes and moved transforms are
  // applied, just before the simulation, with the step length in seconds.
  // Registered from onEnable, removed from onDisable; never from inside a hook.
  class StepHook {
   public:
    virtual ~StepHook() = default;
    virtual void beforeSimulation(PhysicsWorld& world, float dt) = 0;
  };
  void addStepHook(StepHook& hook);
  void removeStepHook(StepHook& hook);

  // ---- queries (the Physics facade) ----
  std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                                    QueryTriggers triggers);
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     uint32_t layerMask, QueryTriggers triggers);
  std::vector<Collider*> overlapSphere(const Vec3& centre, float radius, uint32_t layerMask, QueryTriggers triggers);

  struct Impl;
  // The Bullet side (PhysicsInternal.h), for the physics module and its
  // benchmarks.
  Impl& impl() { return *impl_; }

 private:
  friend class Rigidbody;
  friend class Collider;
  friend class Joint;
  friend class CharacterController;
  friend struct BulletAccess;

  Scene& scene_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
