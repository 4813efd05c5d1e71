// Bodies at rest inside a busy island. Bullet sleeps a whole island at once,
// and an island is everything whose bounds touch: in a pile of furniture one
// prop still rolling or settling keeps every other prop simulated. Here a
// body slow for kRestDelay seconds rests on its own: it keeps its pose and
// holds up what lies on it, fixed like the map (no mass for the solver, so
// it does not join islands), until
//   - a body is about to hit it faster than kWakeLinear, or touching it moves
//     that fast where it touches, or what holds it up moves, or nothing holds
//     it up any more,
//   - the game touches it (a force, a velocity, a teleport, a joint, a change
//     of its settings or colliders), or a collider beside it changes or goes
//     (wakeAround).
// It then gets its mass back and is simulated again. Bodies with joints are
// never rested: a fixed body would hold the welded group or ragdoll still;
// nor are those an engine module drives through Bullet (a car's).
#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsInternal.h"

namespace bw {

using namespace physics_detail;

namespace {

// Below its sleeping thresholds, as Bullet tells sleep.
bool slow(const btRigidBody& r) {
  float linear = r.getLinearSleepingThreshold(), angular = r.getAngularSleepingThreshold();
  return r.getLinearVelocity().length2() < linear * linear && r.getAngularVelocity().length2() < angular * angular;
}

// A simulated or kinematic body, awake (kinematic bodies carry the static
// flag too: they have no mass).
const btRigidBody* awakeBody(const btCollisionObject* o) {
  const btRigidBody* r = btRigidBody::upcast(o);
  if (!r || !r->isActive() || (r->isStaticObject() && !r->isKinematicObject())) return nullptr;
  return r;
}

// Whether a body touching a resting one at `point` wakes it: when it moves
// there faster than kWakeLinear; holding the resting one up, faster than its
// own sleeping threshold; kinematic, at all (kWakeKinematic: it would pass
// through a fixed body). A prop spinning or jittering in place beside it
// does not.
bool wakes(const btCollisionObject* o, bool holdsUp, const btVector3& point) {
  const btRigidBody* r = awakeBody(o);
  if (!r) return false;
  float speed = r->isKinematicObject() ? kWakeKinematic : holdsUp ? r->getLinearSleepingThreshold() : kWakeLinear;
  return r->getVelocityInLocalPoint(point - r->getCenterOfMassPosition()).length2() > speed * speed;
}

}  // namespace

void PhysicsWorld::Impl::unrest(Body& b, bool byContact) {
  if (!b.resting) return;
  b.resting = false;
  btRigidBody& r = *b.rigid;
  r.setMassProps(b.restingMass, b.restingInertia);
  r.updateInertiaTensor();
  r.setGravity(r.getGravity());  // the weight follows the mass back
  r.activate(true);
  // Woken by a body beside it, it has been still all along: if the next step
  // leaves it still (the blow missed, the support hardly moved) it rests
  // again at once; moved, Bullet starts its clock again.
  if (byContact) r.setDeactivationTime(kRestDelay);
}

void PhysicsWorld::Impl::releaseWoken() {
  if (stats.restingBodies == 0) return;
  // Woken since the last step by the game or by Bullet (activate(true)).
  for (Body* b : bodies)
    if (b->resting && b->rigid->isActive()) unrest(*b);
  // About to be hit: in the way of a fast body's next step. Woken now, a
  // resting body takes the blow with its mass; found only after the step, it
  // would have stopped the blow dead as the map does.
  struct Waker : btBroadphaseAabbCallback {
    PhysicsWorld::Impl* impl;
    btVector3 centre, velocity;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      Body* b = solidBodyOf(o);
      // Not one it moves away from.
      if (b && b->resting && (o->getWorldTransform().getOrigin() - centre).dot(velocity) > 0) impl->unrest(*b, true);
      return true;
    }
  } waker;
  waker.impl = this;
  for (Body* b : bodies) {
    if (b->resting || !b->inWorld || !awakeBody(b->rigid.get())) continue;
    const btRigidBody& r = *b->rigid;
    if (r.getLinearVelocity().length2() < kWakeLinear * kWakeLinear) continue;
    btVector3 lo, hi;
    r.getAabb(lo, hi);
    btVector3 move = r.getLinearVelocity() * lastStep;
    float turn = r.getAngularVelocity().length() * lastStep * 0.5f * (hi - lo).length();
    btVector3 reach(turn, turn, turn);
    waker.centre = r.getCenterOfMassPosition();
    waker.velocity = r.getLinearVelocity();
    broadphase.aabbTest(lo + move - reach, hi + move + reach, waker);
  }
}

void PhysicsWorld::Impl::settleResting() {
  // Which bodies touch one that wakes them, and which touch anything below
  // them. Manifolds keep points up to the contact breaking distance; only
  // those actually touching count.
  btVector3 up = gravity.sqrLength() > 0 ? -toBt(gravity).normalized() : btVector3(0, 0, 0);
  for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btManifoldPoint* touch = nullptr;
    for (int k = 0, c = m->getNumContacts(); k < c && !touch; ++k)
      if (m->getContactPoint(k).getDistance() < 0.01f) touch = &m->getContactPoint(k);
    if (!touch) continue;
    // The normal points from body 1 to body 0: up, body 1 holds body 0 up.
    float upness = touch->m_normalWorldOnB.dot(up);
    Body* b0 = solidBodyOf(m->getBody0());
    Body* b1 = solidBodyOf(m->getBody1());
    if (b0 && wakes(m->getBody1(), upness > 0.5f, touch->getPositionWorldOnB())) b0->touchesMover = true;
    if (b1 && wakes(m->getBody0(), upness < -0.5f, touch->getPositionWorldOnA())) b1->touchesMover = true;
    if (b0 && upness > 0.1f) b0->heldUp = true;
    if (b1 && upness < -0.1f) b1->heldUp = true;
  }
  int resting = 0;
  for (Body* bp : bodies) {
    Body& b = *bp;
    bool touchesMover = b.touchesMover, heldUp = b.heldUp;
    b.touchesMover = b.heldUp = false;
    if (!b.rigid || !b.inWorld || b.builtKinematic || b.fell) continue;
    btRigidBody& r = *b.rigid;
    // What nothing holds up may not rest: its support slid away from under it
    // (slower than would wake it), or it is falling. Bodies without weight
    // rest where they float.
    bool unsupported = !heldUp && r.getGravity().length2() > 0;
    if (b.resting) {
      if (touchesMover || unsupported)
        unrest(b, true);
      else
        ++resting;
      continue;
    }
    if (!r.isActive() || r.getActivationState() == DISABLE_DEACTIVATION || touchesMover || unsupported ||
        !b.joints.empty() || b.handedOut || b.hasMove || r.getInvMass() == 0 ||
        r.getDeactivationTime() < kRestDelay || !slow(r))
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
