/*
 * Forwards scene queries and transform syncing to the PhysicsWorld of the given scene, and keeps
 * two settings shared by the whole process: the gravity hook and the fast-path flag. Both live in
 * function-local statics that are set up on first use.
 */
#include "engine/physics/Physics.h"

#include <cstdlib>
#include <cstring>

#include "engine/physics/PhysicsWorld.h"

namespace bw {

std::optional<RaycastHit> Physics::raycast(Scene& scene, const Vec3& origin, const Vec3& direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggers triggers) {
  return PhysicsWorld::of(scene).raycast(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(Scene& scene, const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) {
  return PhysicsWorld::of(scene).raycastAll(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::overlapSphere(Scene& scene, const Vec3& centre, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
  return PhysicsWorld::of(scene).overlapSphere(centre, radius, layerMask, triggers);
}

namespace {
Physics::GravityHook& gravityHook() {
  static Physics::GravityHook hook;
  return hook;
}
}  // namespace

Vec3 Physics::gravity() {
  const GravityHook& hook = gravityHook();
  // The two halves of the hook are tested separately, so a hook with just `get` gives a gravity
  // that can be read but not changed.
  return hook.get ? hook.get() : Vec3{0, -9.81f, 0};
}

void Physics::setGravity(const Vec3& g) {
  if (const GravityHook& hook = gravityHook(); hook.set) hook.set(g);
}

void Physics::setGravityHook(GravityHook hook) { gravityHook() = std::move(hook); }

void Physics::syncTransforms(Scene& scene) { PhysicsWorld::of(scene).syncTransforms(); }

namespace {
bool& fastPathsFlag() {
  // The environment is read once, on the first call through either accessor. Exactly "1" turns the
  // paths off; unset, "0" or other text leaves them on, and setFastPaths overrides it afterwards.
  static bool on = [] {
    const char* plain = std::getenv("BRASSWICK_PLAIN_PHYSICS");
    return !(plain && std::strcmp(plain, "1") == 0);
  }();
  return on;
}
}  // namespace

bool Physics::fastPaths() { return fastPathsFlag(); }
void Physics::setFastPaths(bool on) { fastPathsFlag() = on; }

}  // namespace bw
