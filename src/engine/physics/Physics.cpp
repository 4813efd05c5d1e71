#include "engine/physics/Physics.h"

#include "engine/app/Engine.h"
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

Vec3 Physics::gravity() {
  Engine* e = Engine::currentOrNull();
  return e ? e->gravity() : Vec3{0, -9.81f, 0};
}

void Physics::setGravity(const Vec3& g) {
  if (Engine* e = Engine::currentOrNull()) e->setGravity(g);
}

void Physics::syncTransforms(Scene& scene) { PhysicsWorld::of(scene).syncTransforms(); }

}  // namespace bw
