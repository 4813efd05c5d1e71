// Rigid bodies of PhysicsWorld: registration, the colliders they own, their
// Bullet body and compound, their settings.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace bw {

using namespace physics_detail;

// Finds the nearest registered body by walking up from the object itself, passing over `skip`.
// Null means no body owns colliders at this place, and the caller makes them standalone.
Body* PhysicsWorld::Impl::ownerFor(GameObject& obj, const Body* skip) {
  for (GameObject* o = &obj; o; o = o->transform().parent())
    if (Rigidbody* rb = simulatedBodyOn(*o))
      if (Body* b = bodyOf(*rb); b && b != skip) return b;
  return nullptr;
}

// The list flag is separate from `dirty` because rebuildBody clears `dirty` alone. However often a
// body is marked, it is queued once.
void PhysicsWorld::Impl::markDirty(Body& b) {
  b.dirty = true;
  anyPending = true;
  if (!b.inDirtyList) {
    b.inDirtyList = true;
    dirtyBodies.push_back(&b);
  }
}

void PhysicsWorld::Impl::markBodyJointsDirty(Body& b) {
  for (JointSlot* j : b.joints) markDirty(*j);
}

// Registers the component and gathers its colliders, but makes no Bullet body: the record is
// marked dirty and rebuildBody creates it. Calling it again for a registered body does nothing.
void PhysicsWorld::Impl::addBody(Rigidbody& rb) {
  if (rb.bodyId_) return;
  if (Rigidbody* other = simulatedBodyOn(rb.gameObject()); other && other != &rb) {
    Log::warning("\"" + rb.gameObject().name() + "\" already has a rigid body; the second one is left out");
    return;
  }
  auto [id, b] = bodyPool.create();
  b->id = id;
  b->rb = &rb;
  b->transform = &rb.transform();
  nestedStale = true;
  b->proxy.kind = Proxy::BodySolid;
  b->proxy.body = b;
  // The record knows its own place in `bodies`, so removeBody can take it out without a search.
  b->index = static_cast<int>(bodies.size());
  bodies.push_back(b);
  rb.bodyId_ = id;
  // What moves on and below it is its own; the body above hears nothing of it.
  rb.transform().setChangeBoundary(true);
  // Claim every collider below, down to the next body.
  GameObject& top = rb.gameObject();
  std::vector<GameObject*>& stack = walkScratch;
  stack.assign(1, &top);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    // An object further down with its own simulated body keeps its colliders and everything below
    // it, so the walk does not enter that branch.
    if (o != &top && simulatedBodyOn(*o)) continue;
    for (auto& c : o->components()) {
      auto* col = componentCast<Collider>(c.get());
      ColliderSlot* slot = col ? slotOf(*col) : nullptr;
      if (!slot || slot->character || slot->owner == b) continue;
      ColliderSlot& s = *slot;
      // A collider leaves its previous place before it is attached: either the body above, which
      // detach marks for a rebuild, or its standalone object.
      if (s.owner)
        detach(s);
      else
        removeStandalone(s);
      attach(s, *b);
    }
    for (GameObject* child : o->transform().children()) stack.push_back(child);
  }
  markDirty(*b);
  // Joints on either side are marked too, since one may have been made before this body was there
  // to hold.
  for (JointSlot* j : joints)
    if (j->joint->body() == &rb || j->joint->connectedBody() == &rb) markDirty(*j);
}

// Undoes addBody in a fixed order: constraints first, as Bullet's constraints refer to their
// bodies, then the colliders, then the Bullet body, and the pooled record last.
void PhysicsWorld::Impl::removeBody(Rigidbody& rb) {
  Body* b = bodyOf(rb);
  if (!b) return;
  for (JointSlot* j : std::vector<JointSlot*>(b->joints)) {
    dropConstraint(*j);
    markDirty(*j);
  }
  if (b->rigid) {
    // A body that comes back later starts at rest.
    rb.initial_ = RigidbodyState{};
  }
  rb.bodyId_ = {};
  rb.transform().setChangeBoundary(false);
  // Walks a copy, because detach reorders and shrinks b->colliders as it goes.
  nestedStale = true;
  // Its colliders go to the next body above, or become static.
  for (ColliderSlot* s : std::vector<ColliderSlot*>(b->colliders)) {
    detach(*s);
    if (Body* above = ownerFor(s->collider->gameObject()))
      attach(*s, *above);
    else
      makeStandalone(*s);
  }
  if (b->inWorld) {
    // A body in the world is handed to retire along with its compound, so that the shape lasts as
    // long as the body using it.
    retire(std::move(b->rigid), std::move(b->compound), true);
    b->inWorld = false;
  } else {
    // Not in the world, but it may be queued to join; left there, joinWaiting would use a
    // destroyed record.
    removeFromWorld(*b);
  }
  // Has to come after the detach loop, since detach calls markDirty and can put this body back in
  // the list.
  if (b->inDirtyList) std::erase(dirtyBodies, b);
  // Swap with the last: removing index 1 of 5 moves the body at 4 into 1 and corrects its index.
  // If this body is the last, it just overwrites itself.
  Body* last = bodies.back();
  bodies[b->index] = last;
  last->index = b->index;
  bodies.pop_back();
  bodyPool.destroy(b->id);
}

// The slot must have no owner at this point. Its stored index lets detach remove it without a
// search.
void PhysicsWorld::Impl::attach(ColliderSlot& s, Body& b) {
  s.owner = &b;
  s.ownerIndex = static_cast<int>(b.colliders.size());
  b.colliders.push_back(&s);
  markDirty(b);
}

// Needs an owner. The slot ends with no owner, no indices and no trigger object, ready for attach
// or makeStandalone.
void PhysicsWorld::Impl::detach(ColliderSlot& s) {
  Body& b = *s.owner;
  ColliderSlot* last = b.colliders.back();
  b.colliders[s.ownerIndex] = last;
  last->ownerIndex = s.ownerIndex;
  b.colliders.pop_back();
  // The entry is set to null rather than erased, so the other solids keep the childIndex they have
  // in the current compound. Until the next rebuild, `solids` can therefore hold nulls.
  if (s.childIndex >= 0 && s.childIndex < static_cast<int>(b.solids.size()) && b.solids[s.childIndex] == &s)
    b.solids[s.childIndex] = nullptr;
  std::erase(b.triggers, &s);
  if (s.object) {
    if (s.inWorld) retire(std::move(s.object), nullptr, false);
    s.object.reset();
  }
  s.inWorld = false;
  s.owner = nullptr;
  s.ownerIndex = -1;
  s.childIndex = -1;
  markDirty(b);
}

// ---- bodies -------------------------------------------------------------------

btTransform PhysicsWorld::Impl::bodyTransformFor(const Body& b, const Vec3& objPos, const Quat& objRot) const {
  // Bullet places a body by its centre of mass, the engine by the object's origin. With com (0, 1,
  // 0), an unrotated object at (2, 0, 0) has its Bullet origin at (2, 1, 0).
  btQuaternion q = toBt(objRot.normalized());
  return btTransform(q, toBt(objPos) + quatRotate(q, b.com));
}

// The inverse of bodyTransformFor. It needs b.rigid, and b.com must be the centre the Bullet
// transform was set with.
void PhysicsWorld::Impl::objectPoseOf(const Body& b, Vec3& pos, Quat& rot) const {
  const btTransform& t = b.rigid->getWorldTransform();
  btQuaternion q = t.getRotation();
  rot = fromBt(q);
  pos = fromBt(t.getOrigin() - quatRotate(q, b.com));
}

// Gives the collider's pose in the body object's frame, in metres with all scales applied. The
// chain is gathered upwards, then composed from the top down. With the top scaled by 2, a child at
// local (1, 0, 0) comes out at (2, 0, 0).
bool PhysicsWorld::Impl::relativePose(const Body& b, const ColliderSlot& s, Vec3& pos, Quat& rot, Vec3& scale) const {
  GameObject* chain[32];
  int n = 0;
  const GameObject* top = &b.rb->gameObject();
  for (GameObject* o = &s.collider->gameObject(); o != top; o = o->transform().parent()) {
    // Fails when the body's object is not above the collider or more than 32 objects lie between,
    // counting the collider's own. The outputs are untouched then.
    if (!o || n == 32) return false;
    chain[n++] = o;
  }
  scale = top->transform().lossyScale();
  pos = Vec3{};
  rot = Quat::identity();
  for (int i = n - 1; i >= 0; --i) {
    const Transform& t = chain[i]->transform();
    pos += rot * Vec3::scale(scale, t.localPosition());
    rot = rot * t.localRotation();
    scale = Vec3::scale(scale, t.localScale());
  }
  pos += rot * Vec3::scale(scale, s.collider->shape().center);
  rot = rot.normalized();
  return true;
}

// Changes whenever an object between the collider and its body's object
// (the collider's own included) changes its local values or its parent.
uint64_t PhysicsWorld::Impl::chainVersion(const Body& b, const ColliderSlot& s) const {
  // Stays 0 for a collider on the body's own object, which is not part of the chain.
  const GameObject* top = &b.rb->gameObject();
  uint64_t v = 0;
  for (const GameObject* o = &s.collider->gameObject(); o && o != top; o = o->transform().parent())
    v = std::max(v, o->transform().localVersion());
  return v;
}

// Child frames are measured from the centre of mass, so b.com must hold the new centre before this
// is called.
btTransform PhysicsWorld::Impl::childTransform(const Body& b, const ColliderSlot& s) const {
  return btTransform(toBt(s.relRotation), toBt(s.relPosition) - b.com);
}

void PhysicsWorld::Impl::addToWorld(Body& b) {
  stirred = true;
  world.addRigidBody(b.rigid.get(), b.group, maskOf(b.group));
  b.inWorld = true;
}

void PhysicsWorld::Impl::joinWaiting() {
  if (waitingToJoin.empty()) return;
  stirred = true;
  // The queue is taken over and emptied first, so the loop runs on a list of its own.
  auto waiting = std::move(waitingToJoin);
  waitingToJoin.clear();
  // Their pairs are found by one pass of the broadphase's tree against
  // itself once all are in, rather than by a search of the tree for each.
  broadphase.m_deferedcollide = true;
  for (Body* b : waiting) {
    b->waitsToJoin = false;
    addToWorld(*b);
  }
  // The deferred flag must still be set here: our calculateOverlappingPairs tests it to match the
  // resting set against the still tree. It is cleared afterwards so that later proxies look for
  // their pairs at once.
  broadphase.calculateOverlappingPairs(&dispatcher);
  broadphase.m_deferedcollide = false;
}

void PhysicsWorld::Impl::removeFromWorld(Body& b) {
  stirred = true;
  if (b.waitsToJoin) {
    // Most often the body built last.
    auto it = std::find(waitingToJoin.rbegin(), waitingToJoin.rend(), &b);
    // A reverse iterator's base() is one past its element, hence the next(). For the last of
    // three, base() is 3 and next(it).base() is 2, the element itself.
    if (it != waitingToJoin.rend()) waitingToJoin.erase(std::next(it).base());
    b.waitsToJoin = false;
  }
  if (!b.inWorld) return;
  world.removeRigidBody(b.rigid.get());
  b.inWorld = false;
}

// Brings the Bullet body in line with the component and its colliders: shapes and centre of mass
// first, then the body, its place in the world, its settings and its triggers. The object's pose
// is kept although the centre may move.
void PhysicsWorld::Impl::rebuildBody(Body& b) {
  stirred = true;
  b.dirty = false;
  Rigidbody& rb = *b.rb;
  const RigidbodySettings& settings = rb.settings_;
  const RigidbodyState& initial = rb.initial_;
  Transform& t = rb.transform();
  bool kinematic = settings.isKinematic;
  b.seenScale = t.lossyScale();

  // Saved before b.com changes: objectPoseOf below still needs the old centre, and the velocity
  // correction needs the difference.
  btVector3 oldCom = b.com;
  // The object's pose as the physics has it, kept across the rebuild.
  Vec3 objPos;
  Quat objRot;
  if (b.rigid)
    objectPoseOf(b, objPos, objRot);
  else {
    objPos = t.position();
    objRot = t.rotation();
  }

  for (ColliderSlot* s : b.triggers)
    if (s->object) {
      // Trigger objects go before buildShape runs, because they point at the shapes it builds.
      if (s->inWorld) world.removeCollisionObject(s->object.get());
      s->object.reset();
      s->inWorld = false;
    }
  b.triggers.clear();
  b.solids.clear();
  b.childColliders = false;
  b.seenBelowVersion = t.belowVersion();

  float totalVolume = 0;
  btVector3 weighted(0, 0, 0), plain(0, 0, 0);
  for (ColliderSlot* s : b.colliders) {
    if (!relativePose(b, *s, s->relPosition, s->relRotation, s->relScale)) {
      // When the chain cannot be resolved, the collider sits at the object's origin with the
      // object's scale.
      s->relPosition = Vec3{};
      s->relRotation = Quat::identity();
      s->relScale = t.lossyScale();
    }
    s->seenChainVersion = chainVersion(b, *s);
    buildShape(*s, s->relScale, true);
    if (&s->collider->gameObject() != &rb.gameObject()) b.childColliders = true;
    s->trigger = s->collider->isTrigger();
    // Triggers stay out of the compound and add nothing to the centre of mass.
    if (s->trigger) {
      s->childIndex = -1;
      b.triggers.push_back(s);
      continue;
    }
    s->childIndex = static_cast<int>(b.solids.size());
    b.solids.push_back(s);
    // Each solid's centroid, in the body's frame, counts by volume. Volumes 1 and 3 at x = 0 and x
    // = 4 put the centre at 12 / 4 = 3.
    btVector3 c = toBt(s->relPosition) + quatRotate(toBt(s->relRotation), s->built.centroid);
    weighted += c * s->built.volume;
    plain += c;
    totalVolume += s->built.volume;
  }

  btVector3 com(0, 0, 0);
  // Shapes without volume would divide by almost zero, so their centroids are averaged evenly
  // instead.
  if (!b.solids.empty())
    com = totalVolume > 1e-12f ? weighted / totalVolume : plain / static_cast<btScalar>(b.solids.size());
  bool direct = false;
  if (b.solids.size() == 1) {
    ColliderSlot& only = *b.solids[0];
    const Quat& r = only.relRotation;
    // A single centred, unrotated primitive needs no compound: with the centre of mass on it, its
    // child frame would be the identity. Leaving out w also accepts the quaternion -1, which is
    // the same rotation.
    if (only.built.centredPrimitive && std::fabs(r.x) < 1e-6f && std::fabs(r.y) < 1e-6f && std::fabs(r.z) < 1e-6f) {
      direct = true;
      com = toBt(only.relPosition);
    }
  }

  btCollisionShape* shape = nullptr;
  std::unique_ptr<btCompoundShape> fresh;
  if (b.solids.empty()) {
    // A body without solid colliders still needs some shape in Bullet; it gets group 0 below.
    shape = &placeholderShape;
  } else if (direct) {
    shape = b.solids[0]->built.shape.get();
  } else {
    // A fresh compound each time: cheaper than emptying the old one, and the
    // pairs that cached the old one's children are cleaned below.
    auto compound = std::make_unique<CompoundShape>(static_cast<int>(b.solids.size()));
    b.com = com;  // child frames are relative to the new centre of mass
    for (ColliderSlot* s : b.solids) compound->addChildShape(childTransform(b, *s), s->built.shape.get());
    compound->buildChildTree();
    fresh = std::move(compound);
    shape = fresh.get();
  }
  b.direct = direct;

  // Compared exactly, so the smallest shift counts. A new revision also marks the joints, whose
  // frames depend on the centre.
  bool comMoved = !b.rigid || !(com == oldCom) || b.revision == 0;
  b.com = com;
  if (comMoved) {
    ++b.revision;
    markBodyJointsDirty(b);
  }

  // Zero mass makes a Bullet body immovable, which suits a kinematic one; a dynamic body is held
  // above zero.
  float mass = kinematic ? 0.0f : std::max(settings.mass, 1e-7f);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (b.solids.empty())
      inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
    else
      shape->calculateLocalInertia(mass, inertia);
  }

  if (!b.rigid) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserPointer(&b.proxy);
    b.rigid->setSleepingThresholds(kSleepLinear, kSleepAngular);
    b.rigid->setCenterOfMassTransform(bodyTransformFor(b, objPos, objRot));
    // The initial velocities apply on this first build alone; later rebuilds keep what the body
    // has.
    b.rigid->setLinearVelocity(toBt(initial.velocity));
    b.rigid->setAngularVelocity(toBt(initial.angularVelocity * kDegToRad));
    b.activeShape = shape;
    if (fresh) b.compound = std::move(fresh);
    b.seenVersion = t.version();
    b.seenPosition = objPos;
    b.seenRotation = objRot;
    b.seenScale = t.lossyScale();
    b.prevPosition = b.currPosition = objPos;
    b.prevRotation = b.currRotation = objRot;
  } else {
    if (shape != b.activeShape) {
      if (b.inWorld) wakeAround(*b.rigid);
      b.rigid->setCollisionShape(shape);
      // Cached pairs may hold on to children of the old shape, so they are cleaned while the old
      // compound still exists.
      if (b.inWorld && b.rigid->getBroadphaseHandle())
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.rigid->getBroadphaseHandle(), &dispatcher);
      b.activeShape = shape;
    }
    // The assignment frees the old compound, so it must follow the shape switch above.
    if (fresh) b.compound = std::move(fresh);
    if (comMoved) {
      // Same object pose, new centre: the centre's velocity picks up ω × offset.
      btVector3 w = b.rigid->getAngularVelocity();
      // For example, ω (0, 0, 1) and a shift of (2, 0, 0) add (0, 2, 0) to the velocity.
      btVector3 shift = quatRotate(toBt(objRot), com - oldCom);
      b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() + w.cross(shift));
      if (b.builtKinematic) {
        // Keep the pose it is coming from, so that its velocity stays right.
        btTransform from = b.rigid->getInterpolationWorldTransform();
        from.setOrigin(from.getOrigin() + quatRotate(from.getRotation(), com - oldCom));
        b.rigid->setWorldTransform(bodyTransformFor(b, objPos, objRot));
        b.rigid->setInterpolationWorldTransform(from);
      } else {
        b.rigid->setCenterOfMassTransform(bodyTransformFor(b, objPos, objRot));
      }
    }
  }

  btRigidBody& r = *b.rigid;
  int group = b.solids.empty() ? 0 : (kinematic ? kKinematic : kDynamic);
  // The broadphase picks a proxy's tree by group when the proxy is created, so a change of kind or
  // group needs a removal and a new insertion.
  bool readd = !b.inWorld || kinematic != b.builtKinematic || group != b.group;
  if (readd) removeFromWorld(b);
  int flags = r.getCollisionFlags();
  if (kinematic)
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  else
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
  r.setCollisionFlags(flags);
  r.setMassProps(mass, inertia);
  // setMassProps sets the local inertia; the world-space tensor has to be refreshed from it.
  r.updateInertiaTensor();
  b.group = group;
  b.builtKinematic = kinematic;
  if (readd) {
    r.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    r.setDeactivationTime(0);
    // While insertions are held, the body is queued and joinWaiting adds it with the others.
    if (insertionHolds > 0) {
      b.waitsToJoin = true;
      waitingToJoin.push_back(&b);
    } else {
      addToWorld(b);
    }
  } else {
    // The body stays in the world, but its shape may have a new size, so its bounds are refreshed
    // at once.
    world.updateSingleAabb(&r);
    r.activate(true);
  }
  if (!kinematic && !b.solids.empty())
    sweepFastMotion(r, *shape);
  else
    r.setCcdMotionThreshold(0);
  // Follows the update of builtKinematic, which it reads to choose gravity. Passing false applies
  // the settings now instead of marking the body dirty again.
  bodySettingsChanged(b, false);

  for (ColliderSlot* s : b.triggers) {
    s->object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s->object;
    o.setCollisionShape(s->built.shape.get());
    o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Triggers are placed last, from the body's final transform and the new centre of mass.
    o.setWorldTransform(r.getWorldTransform() * childTransform(b, *s));
    s->proxy = {Proxy::BodyTrigger, &b, s};
    o.setUserPointer(&s->proxy);
    o.setActivationState(DISABLE_DEACTIVATION);
    // Set on both objects, so the body does not meet its own trigger.
    o.setIgnoreCollisionCheck(&r, true);
    r.setIgnoreCollisionCheck(&o, true);
    world.addCollisionObject(&o, kBodyTrigger, maskOf(kBodyTrigger));
    s->inWorld = true;
  }
  ++stats.compoundBuilds;
}

// Turns on swept collision for motion beyond the smallest half extent per step, with a floor of 5
// mm. Bounds of 2 x 1 x 0.2 give a threshold of 0.1 and a sphere radius of 0.08.
void physics_detail::sweepFastMotion(btRigidBody& r, const btCollisionShape& shape) {
  btVector3 lo, hi;
  shape.getAabb(btTransform::getIdentity(), lo, hi);
  btVector3 half = (hi - lo) * 0.5f;
  float thinnest = std::max(std::min({half.x(), half.y(), half.z()}), 0.005f);
  r.setCcdMotionThreshold(thinnest);
  r.setCcdSweptSphereRadius(0.8f * thinnest);
}

// Structural changes, or a body not built yet, wait for rebuildBody, which calls back here with
// `structural` false. Other settings go straight to the Bullet body.
void PhysicsWorld::Impl::bodySettingsChanged(Body& b, bool structural) {
  if (structural || !b.rigid) {
    markDirty(b);
    return;
  }
  const RigidbodySettings& d = b.rb->settings_;
  btRigidBody& r = *b.rigid;
  r.setDamping(bulletDamping(d.drag, lastStep), bulletDamping(d.angularDrag, lastStep));
  r.setAngularFactor(d.freezeRotation ? 0.0f : 1.0f);
  r.setRollingFriction(d.rollingFriction);
  r.setSpinningFriction(d.rollingFriction);
  r.setFriction(d.friction);
  r.setRestitution(d.restitution);
  // The zero angular factor stops new spin; spin the body already has must be cleared here.
  if (d.freezeRotation) r.setAngularVelocity(btVector3(0, 0, 0));
  if (d.useGravity && !b.builtKinematic) {
    r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(toBt(gravity));
  } else {
    // The flag keeps Bullet from giving the body the world's gravity when it is added or that
    // gravity changes.
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(btVector3(0, 0, 0));
  }
  // A sleeping body would not respond to its new settings until something else woke it.
  if (!b.builtKinematic) r.activate(true);
}

}  // namespace bw
