#pragma once
// For engine modules built on Bullet beside the physics module (the ray-cast
// vehicle): the Bullet world of a scene and the Bullet body of a rigid body.
// Game code never includes this header. What it hands out is valid inside a
// PhysicsWorld::StepHook call, where pending changes have just been applied;
// it may be rebuilt by any later change of the body's colliders.
#include "engine/math/Vec3.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace bw {

class PhysicsWorld;
class Rigidbody;

struct BulletAccess {
  static btDiscreteDynamicsWorld& world(PhysicsWorld& world);
  // Null while the body is not simulated.
  static btRigidBody* body(const Rigidbody& rb);
  // Where the Bullet body's frame sits in the body object's frame: the
  // centre of mass, metres, object axes (rotation only).
  static Vec3 centreOfMass(const Rigidbody& rb);
};

}  // namespace bw
