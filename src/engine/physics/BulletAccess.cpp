/*
 * Reaches through PhysicsWorld's private implementation to the Bullet objects behind a scene or a
 * rigid body.
 */
#include "engine/physics/BulletAccess.h"

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace bw {

btDiscreteDynamicsWorld& BulletAccess::world(PhysicsWorld& world) { return world.impl_->world; }

btRigidBody* BulletAccess::body(const Rigidbody& rb) {
  if (!rb.isSimulated()) return nullptr;
  PhysicsWorld::Impl& impl = *PhysicsWorld::of(rb.scene()).impl_;
  physics_detail::Body* b = impl.bodyOf(rb);
  return b ? b->rigid.get() : nullptr;
}

Vec3 BulletAccess::centreOfMass(const Rigidbody& rb) {
  if (!rb.isSimulated()) return {};
  physics_detail::Body* b = PhysicsWorld::of(rb.scene()).impl_->bodyOf(rb);
  // Zero is returned both without a body and for a centre at the origin; body() tells the two
  // apart.
  return b ? physics_detail::fromBt(b->com) : Vec3{};
}

}  // namespace bw
