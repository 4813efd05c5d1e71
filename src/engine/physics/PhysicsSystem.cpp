#include "engine/physics/PhysicsSystem.h"

#include <chrono>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace bw {

void PhysicsSystem::fixedStep(Scene& scene, float dt) {
  // A scene with nothing physical has no world yet and nothing to step.
  PhysicsWorld* world = scene.findExtension<PhysicsWorld>();
  if (!world) return;
  const auto stepStart = std::chrono::steady_clock::now();
  world->step(dt, Physics::gravity());
  lastStepMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stepStart).count();
  world->deliverTriggers();
}

}  // namespace bw
