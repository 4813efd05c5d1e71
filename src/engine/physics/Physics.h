#pragma once
// Scene queries: ray casts and sphere overlaps against the colliders of a
// scene, honouring layer masks. A ray never hits a collider it starts inside;
// triggers are hit unless the query says to ignore them; objects on the
// layer "UI" never take part in ray casts. Queries see the bodies' poses of
// the last fixed step, and every collider or body added, removed or
// re-parented since.
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Layers.h"

namespace bw {

class Collider;
class GameObject;
class Rigidbody;
class Scene;

enum class QueryTriggers { Collide, Ignore };

// Pointers are valid until the end of the frame (destruction happens there);
// keep a Ref for longer.
struct RaycastHit {
  Collider* collider = nullptr;
  // The rigid body the collider belongs to, or null for a static collider.
  Rigidbody* rigidbody = nullptr;
  // The hit object: the rigid body's object, else the collider's own object.
  GameObject* gameObject = nullptr;
  Vec3 point;          // world, metres
  Vec3 normal;         // world, unit, facing the ray
  float distance = 0;  // metres from the origin
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit along the ray within `maxDistance`. A zero or non-finite
  // direction, or non-finite origin, hits nothing (non-finite input is logged).
  static std::optional<RaycastHit> raycast(Scene& scene, const Vec3& origin, const Vec3& direction,
                                           float maxDistance = kInfinity,
                                           uint32_t layerMask = Layers::kDefaultRaycastMask,
                                           QueryTriggers triggers = QueryTriggers::Collide);
  // Every hit along the ray (one per collider), nearest first.
  static std::vector<RaycastHit> raycastAll(Scene& scene, const Vec3& origin, const Vec3& direction,
                                            float maxDistance = kInfinity,
                                            uint32_t layerMask = Layers::kDefaultRaycastMask,
                                            QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider whose shape lies within `radius` of `centre` (by shape
  // distance, not by the colliders' centres), each once.
  static std::vector<Collider*> overlapSphere(Scene& scene, const Vec3& centre, float radius,
                                              uint32_t layerMask = Layers::kAll,
                                              QueryTriggers triggers = QueryTriggers::Collide);

  // The global gravity, m/s²: the engine's setting, handed to each scene's
  // physics world every step. The engine keeps the value and installs the
  // hook that reads and changes it; with none installed gravity is Earth's
  // and setting it does nothing.
  static Vec3 gravity();
  static void setGravity(const Vec3& g);
  struct GravityHook {
    std::function<Vec3()> get;
    std::function<void(const Vec3&)> set;
  };
  static void setGravityHook(GravityHook hook);  // an empty hook removes it
  // Pushes every transform moved by the game since the last step to the
  // physics world now, so queries see it before the next step.
  static void syncTransforms(Scene& scene);

  // Two rigid bodies that stop colliding with each other and still collide
  // with everything else; a body stands for every collider it owns (a welded
  // group's whole compound). Kept by the two Rigidbody components while both
  // last (through disabling and enabling, and rebuilds of their shapes): a
  // component destroyed drops its pairs. Pairs within one scene only; a body
  // with itself is no pair.
  static void ignoreCollision(Rigidbody& a, Rigidbody& b, bool ignore = true);
  static bool collisionIgnored(const Rigidbody& a, const Rigidbody& b);

  // Whether the physics worlds take the shortcuts that make a step cheaper
  // without changing what it does to any body (on by default). Off, every
  // step does the plain work: parity tests and benchmarks run a scene both
  // ways and compare. BRASSWICK_PLAIN_PHYSICS=1 in the environment starts a
  // run with them off.
  static bool fastPaths();
  static void setFastPaths(bool on);
};

}  // namespace bw
