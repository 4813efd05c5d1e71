// PhysicsWorld itself: the world's life, the step and the pending changes.
// Its other concerns live beside it, one file each: PhysicsBodies (rigid
// bodies and their compounds), PhysicsColliders (registration and static
// colliders), PhysicsShapes, PhysicsJoints, PhysicsSync (poses between the
// scene and Bullet), PhysicsTriggers and PhysicsQueries.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace bw {

using namespace physics_detail;

int physics_detail::maskOf(int group) {
  switch (group) {
    case kStatic: return kDynamic | kBodyTrigger;
    case kStaticTrigger: return kDynamic | kKinematic | kBodyTrigger;
    case kDynamic: return kAllGroups;
    case kKinematic: return kDynamic | kStaticTrigger | kBodyTrigger;
    case kBodyTrigger: return kAllGroups;
    default: return 0;
  }
}

float physics_detail::bulletDamping(float drag, float dt) {
  if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
  float keep = 1.0f - drag * dt;
  if (keep <= 0.0f) return 1.0f;
  return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

Rigidbody* physics_detail::simulatedBodyOn(const GameObject& o) {
  for (auto& c : o.components())
    if (!c->isDestroyed())
      if (auto* rb = componentCast<Rigidbody>(c.get()); rb && rb->isSimulated()) return rb;
  return nullptr;
}

// Wakes every body whose bounds touch `obj`'s: what rests on a collider that
// moves, changes or goes away must not hang asleep in the air.
void PhysicsWorld::Impl::wakeAround(const btCollisionObject& obj) {
  struct Waker : btBroadphaseAabbCallback {
    const btCollisionObject* self;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (o != self && (proxy->m_collisionFilterGroup & kDynamic)) o->activate(true);
      return true;
    }
  } waker;
  waker.self = &obj;
  stirred = true;
  if (!obj.getBroadphaseHandle()) return;
  btVector3 lo = obj.getBroadphaseHandle()->m_aabbMin - btVector3(0.05f, 0.05f, 0.05f);
  btVector3 hi = obj.getBroadphaseHandle()->m_aabbMax + btVector3(0.05f, 0.05f, 0.05f);
  broadphase.aabbTest(lo, hi, waker);
}

// ---- Bullet's world, with our additions ---------------------------------------

void World::addCollisionObject(btCollisionObject* o, int group, int mask) {
  if (!btRigidBody::upcast(o) && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
    ++triggerObjects_;
  btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
}

void World::removeCollisionObject(btCollisionObject* o) {
  // Rigid bodies leave through removeRigidBody, which does not come here.
  if (!btRigidBody::upcast(o) && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
    --triggerObjects_;
  btDiscreteDynamicsWorld::removeCollisionObject(o);
}

void World::solveConstraints(btContactSolverInfo& info) {
  // The narrowphase has just measured every contact. One between two moving
  // bodies deeper than the bound counts as that deep: the split impulse still
  // separates them (about 0.8 of the depth a step) but never hurls them
  // apart, and what is left of the overlap goes in the next steps. A body
  // pushed into the map or a kinematic body comes out at full speed, as the
  // building mode of the gravity gun relies on. Bodies still that deep in
  // each other are not at rest, slow as the parting may be: their sleep
  // clocks start again while the overlap shrinks. One that stays as deep is
  // no parting but a load pressing a part into a thin one (a heavy plate on
  // a stool's seat): waking its bodies every step would keep a settled pile
  // simulated for good.
  //
  // Fast path: a manifold between two bodies asleep (or static) is passed
  // over. The narrowphase refreshes no such manifold (Bullet leaves pairs of
  // two inactive objects alone, and nothing falls asleep between it and
  // here), and every refresh was bounded by the scan of its step: none of
  // its points can be deeper than the bound, so the scan would do nothing.
  btDispatcher* d = getDispatcher();
  const bool skipAsleep = Physics::fastPaths();
  deepContacts_ = 0;
  deepNow_.clear();
  for (int i = 0, n = d->getNumManifolds(); i < n; ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    if (skipAsleep && !m->getBody0()->isActive() && !m->getBody1()->isActive()) continue;
    if (m->getBody0()->isStaticOrKinematicObject() || m->getBody1()->isStaticOrKinematicObject()) continue;
    float deepest = 0;
    for (int k = 0, c = m->getNumContacts(); k < c; ++k) {
      btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.m_distance1 < -kMaxPenetration) {
        deepest = std::min(deepest, pt.m_distance1);
        pt.m_distance1 = -kMaxPenetration;
        ++deepContacts_;
      }
    }
    if (deepest == 0) continue;
    deepNow_[m] = deepest;
    auto before = deepLast_.find(m);
    if (before == deepLast_.end() || deepest > before->second + kPartingProgress) {
      m->getBody0()->activate();
      m->getBody1()->activate();
    }
  }
  std::swap(deepLast_, deepNow_);
  btDiscreteDynamicsWorld::solveConstraints(info);
}

void World::predictUnconstraintMotion(btScalar timeStep) {
  if (!Physics::fastPaths()) {
    btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
    return;
  }
  // Fast path: Bullet damps and predicts every moving body, asleep or not.
  // A sleeping body without velocity is left as it is: damping keeps a zero
  // velocity zero, and the pose predicted from it (its own, but for
  // rounding) is read by nothing until it wakes, when this runs for it again
  // before anything reads it.
  const btVector3 still(0, 0, 0);
  for (int i = 0, n = m_nonStaticRigidBodies.size(); i < n; ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    if (!body->isActive() && body->getLinearVelocity() == still && body->getAngularVelocity() == still) continue;
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

// ---- world ------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : owner(w) {
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&triggerTagFilter);
  gravity = Physics::gravity();
  world.setGravity(toBt(gravity));
  // Bullet refreshes the bounds of every object each step, asleep or not.
  // Refreshing only the awake ones is not exact: a body's bounds would stay
  // as they were before the step it fell asleep in, and its broadphase leaf,
  // no longer touched, would move to Bullet's resting set; a body that later
  // meets it then finds its pairs in another order, and a shoved pile ends
  // otherwise. A world wholly at rest skips the refresh with the rest of the
  // step (see step).
  world.setForceUpdateAllAabbs(true);
  // Bullet keeps the sleep delay in one global: every world of the program
  // (the benchmarks' bare references too) shares it.
  gDeactivationTime = kSleepDelay;
}

PhysicsWorld::Impl::~Impl() {
  // Everything leaves the Bullet world before it goes, all together, and
  // every component forgets its record.
  for (JointSlot* j : joints) {
    dropConstraint(*j);
    j->joint->slotId_ = {};
    jointPool.destroy(j->id);
  }
  removeLeaving();
  std::vector<btCollisionObject*> remaining;
  for (Body* b : bodies) {
    for (ColliderSlot* s : b->colliders)
      if (s->object && s->inWorld) remaining.push_back(s->object.get());
    if (b->inWorld) remaining.push_back(b->rigid.get());
  }
  for (ColliderSlot* s : standalones)
    if (s->inWorld) remaining.push_back(s->object.get());
  world.removeTogether(remaining);
  for (Body* b : bodies) {
    for (ColliderSlot* s : b->colliders) {
      s->collider->slotId_ = {};
      colliderPool.destroy(s->id);
    }
    b->rb->bodyId_ = {};
    bodyPool.destroy(b->id);
  }
  for (ColliderSlot* s : standalones) {
    s->collider->slotId_ = {};
    colliderPool.destroy(s->id);
  }
  for (ColliderSlot* s : pendingStandalones) {
    s->collider->slotId_ = {};
    colliderPool.destroy(s->id);
  }
}

Body* PhysicsWorld::Impl::bodyOf(const Rigidbody& rb) { return bodyPool.get(rb.bodyId_); }
ColliderSlot* PhysicsWorld::Impl::slotOf(const Collider& c) { return colliderPool.get(c.slotId_); }
JointSlot* PhysicsWorld::Impl::slotOf(const Joint& j) { return jointPool.get(j.slotId_); }

void PhysicsWorld::step(float dt, const Vec3& gravity) { impl_->step(dt, gravity); }
void PhysicsWorld::deliverTriggers() { impl_->deliver(); }
void PhysicsWorld::flushChanges() { impl_->flush(); }
void PhysicsWorld::holdInsertions() { ++impl_->insertionHolds; }
void PhysicsWorld::releaseInsertions() {
  if (impl_->insertionHolds == 0) return;
  if (--impl_->insertionHolds == 0) impl_->joinWaiting();
}
void PhysicsWorld::syncTransforms() {
  impl_->flush();
  impl_->pushTransforms();
}
void PhysicsWorld::onParentChanged(GameObject& obj, GameObject*) { impl_->parentChanged(obj); }

void PhysicsWorld::addStepHook(StepHook& hook) {
  auto& hooks = impl_->stepHooks;
  if (std::find(hooks.begin(), hooks.end(), &hook) == hooks.end()) hooks.push_back(&hook);
}
void PhysicsWorld::removeStepHook(StepHook& hook) {
  auto& hooks = impl_->stepHooks;
  hooks.erase(std::remove(hooks.begin(), hooks.end(), &hook), hooks.end());
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s = impl_->stats;
  s.bodies = static_cast<int>(impl_->bodies.size());
  s.staticColliders = static_cast<int>(impl_->standalones.size() + impl_->pendingStandalones.size());
  s.joints = 0;
  for (JointSlot* j : impl_->joints)
    if (j->constraint) ++s.joints;
  return s;
}

void PhysicsWorld::Impl::step(float dt, const Vec3& g) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  lastStep = dt;
  const bool gravityChanged = !(g == gravity);
  if (gravityChanged) {
    gravity = g;
    world.setGravity(toBt(gravity));
    // Bullet hands the new gravity to awake bodies only: one asleep would
    // hang under the old one, and fall by it when something woke it. Every
    // body that falls is woken to fall the new way.
    const btAlignedObjectArray<btRigidBody*>& moving = world.nonStaticBodies();
    for (int i = 0, n = moving.size(); i < n; ++i) {
      btRigidBody& r = *moving[i];
      if (r.isStaticOrKinematicObject() || (r.getFlags() & BT_DISABLE_WORLD_GRAVITY)) continue;
      r.setGravity(toBt(gravity));
      r.activate(true);
    }
  }
  auto t0 = Clock::now();
  flush();
  // Motor and break impulses are per step: a new step length re-works them.
  for (JointSlot* j : joints)
    if (j->constraint && j->settingsStep != dt) applyJointSettings(*j, dt);
  pushTransforms();
  for (PhysicsWorld::StepHook* hook : stepHooks) hook->beforeSimulation(owner, dt);
  removeLeaving();  // what went while the poses were pushed
  releaseTornJoints();
  // Fast path: a world at rest. When the last step began at rest too (so
  // Bullet has already seen every pose as it is now) and nothing changed
  // since, Bullet's step would integrate no body, solve no island, wake
  // nothing and find every contact as it was; only its broadphase keeps
  // house, and that part runs as it would. Our passes have nothing to write
  // back: every body is asleep, and its poses for drawing are already equal.
  const bool rest = Physics::fastPaths() && restSteps && atRest(dt, gravityChanged);
  const bool skip = rest && restBefore;
  restBefore = rest;
  stirred = false;
  auto t1 = Clock::now();
  if (skip) {
    // The bounds are as the last step left them (nothing moved); their leaves
    // are touched as Bullet's refresh touches them, so the broadphase keeps
    // house as it would.
    world.touchAllAabbs();
    world.computeOverlappingPairs();
    world.restStep();
  } else {
    weighJointedBodies();
    world.stepSimulation(dt, 0, dt);
    unweighJointedBodies();
  }
  auto t2 = Clock::now();
  if (skip)
    awake.clear();
  else
    pullPoses();
  auto t3 = Clock::now();
  // A world without triggers has no pairs to find; one that just lost its
  // last trigger still ends the pairs it had.
  if (world.triggerObjects() > 0 || !pairs.empty()) gatherTriggers(skip);
  auto t4 = Clock::now();
  if (!skip)
    for (ColliderSlot* s : standalones)
      if (s->character && s->object) s->steppedFrame = s->object->getWorldTransform();
  checkBrokenJoints();
  removeFallen();
  stats.pushMs = ms(t0, t1);
  stats.simulateMs = ms(t1, t2);
  stats.pullMs = ms(t2, t3);
  stats.triggerMs = ms(t3, t4);
  stats.deepContacts = world.deepContacts();
  ++stats.steps;
  stats.restSteps += skip;
}

bool PhysicsWorld::Impl::atRest(float dt, bool gravityChanged) {
  if (stirred || gravityChanged || !stepHooks.empty() || !(dt == restStepLength)) {
    restStepLength = dt;
    return false;
  }
  const btVector3 still(0, 0, 0);
  const btAlignedObjectArray<btRigidBody*>& moving = world.nonStaticBodies();
  for (int i = 0, n = moving.size(); i < n; ++i) {
    const btRigidBody& r = *moving[i];
    // A kinematic body is always awake; unmoved (a move stirs the world),
    // Bullet derives the same velocity for it every step.
    if (!r.isKinematicObject() && r.isActive()) return false;
    if (!(r.getTotalForce() == still) || !(r.getTotalTorque() == still)) return false;
    if (!r.isKinematicObject() && (!(r.getLinearVelocity() == still) || !(r.getAngularVelocity() == still)))
      return false;
  }
  for (ColliderSlot* s : standalones)
    if (s->character && s->object && !(s->object->getWorldTransform() == s->steppedFrame)) return false;
  return true;
}

void PhysicsWorld::Impl::removeFallen() {
  const float depth = owner.scene().fallDepth();
  // The bodies the step simulated, as the poses came back: nothing since
  // has woken a body or put one to sleep.
  int awakeCount = 0;
  for (Body* bp : awake) {
    Body& b = *bp;
    if (!b.rigid || !b.inWorld || b.builtKinematic || b.fell || !b.rigid->isActive()) continue;
    ++awakeCount;
    if (!(b.rigid->getCenterOfMassPosition().y() < depth)) continue;
    // A body that is not to be removed (the player's) is the game's to bring back.
    if (!b.rb->removeBelowFallDepth()) continue;
    GameObject& obj = b.rb->gameObject();
    Log::info("physics: \"" + obj.name() + "\" fell below " + std::to_string(static_cast<int>(depth)) +
              " m and is removed");
    b.fell = true;
    removeFromWorld(b);
    owner.scene().destroy(&obj);
    ++stats.removedBelow;
  }
  awake.clear();
  stats.awakeBodies = awakeCount;
}

// ---- pending changes --------------------------------------------------------

void PhysicsWorld::Impl::flush() {
  removeLeaving();
  buildPending();
  joinWaiting();
}

void PhysicsWorld::Impl::buildPending() {
  if (!anyPending) return;
  anyPending = false;
  stirred = true;
  auto pending = std::move(pendingStandalones);
  pendingStandalones.clear();
  for (ColliderSlot* s : pending)
    if (s->pendingStandalone) buildStandalone(*s);
  auto dirty = std::move(dirtyBodies);
  dirtyBodies.clear();
  for (Body* b : dirty) {
    b->inDirtyList = false;
    if (b->dirty) rebuildBody(*b);
  }
  // The list's buffer serves the next round: a load flushes once a body.
  if (dirtyBodies.empty()) {
    dirty.clear();
    dirtyBodies.swap(dirty);
  }
  auto dj = std::move(dirtyJoints);
  dirtyJoints.clear();
  for (JointSlot* j : dj) {
    j->inDirtyList = false;
    if (j->dirty) buildJoint(*j);
  }
}

}  // namespace bw
