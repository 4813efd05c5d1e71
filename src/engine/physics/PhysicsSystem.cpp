#include "engine/physics/PhysicsSystem.h"

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace bw {

void PhysicsSystem::fixedStep(Scene& scene, float dt) {
  // A scene with nothing physical has no world yet and nothing to step.
  PhysicsWorld* world = scene.findExtension<PhysicsWorld>();
  if (!world) return;
  world->step(dt, Physics::gravity());
  world->deliverTriggers();
}

}  // namespace bw
