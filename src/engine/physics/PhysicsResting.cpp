// Bodies at rest inside a busy island. Bullet sleeps a whole island at once,
// and an island is everything whose bounds touch: in a pile of furniture one
// prop still rolling or settling keeps every other prop simulated. Here a
// body slow for kRestDelay seconds rests on its own: it keeps its pose and
// holds up what lies on it, fixed like the map (no mass for the solver, so
// it does not join islands), until
//   - a body touching it moves faster than kWakeLinear / kWakeAngular (it is
//     hit, or what it rests on slides away),
//   - the game touches it (a force, a velocity, a teleport, a joint, a change
//     of its settings or colliders), or a collider beside it changes or goes
//     (wakeAround).
// It then gets its mass back and is simulated again. Bodies with joints are
// never rested: a fixed body would hold the welded group or ragdoll still.
#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsInternal.h"

namespace bw {

using namespace physics_detail;

namespace {

Body* bodyBehind(const btCollisionObject* o) {
  auto* p = static_cast<const Proxy*>(o->getUserPointer());
  return p && p->kind == Proxy::BodySolid ? p->body : nullptr;
}

// A simulated or kinematic body moving fast enough to wake what it touches.
bool movesOthers(const btCollisionObject* o) {
  const btRigidBody* r = btRigidBody::upcast(o);
  if (!r || r->isStaticObject() || !r->isActive()) return false;
  return r->getLinearVelocity().length2() > kWakeLinear * kWakeLinear ||
         r->getAngularVelocity().length2() > kWakeAngular * kWakeAngular;
}

// Below its sleeping thresholds, as Bullet tells sleep.
bool slow(const btRigidBody& r) {
  float linear = r.getLinearSleepingThreshold(), angular = r.getAngularSleepingThreshold();
  return r.getLinearVelocity().length2() < linear * linear && r.getAngularVelocity().length2() < angular * angular;
}

}  // namespace

void PhysicsWorld::Impl::unrest(Body& b) {
  if (!b.resting) return;
  b.resting = false;
  btRigidBody& r = *b.rigid;
  r.setMassProps(b.restingMass, b.restingInertia);
  r.updateInertiaTensor();
  r.setGravity(r.getGravity());  // the weight follows the mass back
  r.activate(true);
}

void PhysicsWorld::Impl::releaseWoken() {
  if (stats.restingBodies == 0) return;
  // Woken since the last step by the game or by Bullet (activate(true)).
  for (Body* b : bodies)
    if (b->resting && b->rigid->isActive()) unrest(*b);
}

void PhysicsWorld::Impl::settleResting() {
  // Which bodies touch a mover. Manifolds keep points up to the contact
  // breaking distance; only those actually touching count.
  for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    bool touching = false;
    for (int k = 0, c = m->getNumContacts(); k < c && !touching; ++k)
      touching = m->getContactPoint(k).getDistance() < 0.01f;
    if (!touching) continue;
    Body* b0 = bodyBehind(m->getBody0());
    Body* b1 = bodyBehind(m->getBody1());
    if (b0 && movesOthers(m->getBody1())) b0->touchesMover = true;
    if (b1 && movesOthers(m->getBody0())) b1->touchesMover = true;
  }
  int resting = 0;
  for (Body* bp : bodies) {
    Body& b = *bp;
    bool touchesMover = b.touchesMover;
    b.touchesMover = false;
    if (!b.rigid || !b.inWorld || b.builtKinematic || b.fell) continue;
    btRigidBody& r = *b.rigid;
    if (b.resting) {
      if (touchesMover)
        unrest(b);
      else
        ++resting;
      continue;
    }
    if (!r.isActive() || r.getActivationState() == DISABLE_DEACTIVATION || touchesMover || !b.joints.empty() ||
        b.hasMove || r.getInvMass() == 0 || r.getDeactivationTime() < kRestDelay || !slow(r))
      continue;
    b.resting = true;
    b.restingMass = 1 / r.getInvMass();
    b.restingInertia = r.getLocalInertia();
    r.setLinearVelocity(btVector3(0, 0, 0));
    r.setAngularVelocity(btVector3(0, 0, 0));
    r.clearForces();
    r.setMassProps(0, btVector3(0, 0, 0));
    r.updateInertiaTensor();
    r.setActivationState(ISLAND_SLEEPING);
    ++resting;
  }
  stats.restingBodies = resting;
}

}  // namespace bw
