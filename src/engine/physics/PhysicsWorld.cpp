#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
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

namespace {

bool nearlyEqual(const Vec3& a, const Vec3& b) { return (a - b).sqrLength() < 1e-10f; }
bool nearlyEqual(const Quat& a, const Quat& b) { return std::fabs(Quat::dot(a, b)) > 1.0f - 1e-9f; }
Vec3 absVec(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

float physics_detail::bulletDamping(float drag, float dt) {
  if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
  float keep = 1.0f - drag * dt;
  if (keep <= 0.0f) return 1.0f;
  return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

namespace {

Rigidbody* simulatedBodyOn(const GameObject& o) {
  for (auto& c : o.components())
    if (!c->isDestroyed())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isSimulated()) return rb;
  return nullptr;
}

}  // namespace

// Wakes every body whose bounds touch `obj`'s: what rests on a collider that
// moves, changes or goes away must not hang asleep in the air.
void PhysicsWorld::Impl::wakeAround(const btCollisionObject& obj) {
  struct Waker : btBroadphaseAabbCallback {
    const btCollisionObject* self;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (o != self && !o->isStaticOrKinematicObject()) o->activate(true);
      return true;
    }
  } waker;
  waker.self = &obj;
  if (!obj.getBroadphaseHandle()) return;
  btVector3 lo = obj.getBroadphaseHandle()->m_aabbMin - btVector3(0.05f, 0.05f, 0.05f);
  btVector3 hi = obj.getBroadphaseHandle()->m_aabbMax + btVector3(0.05f, 0.05f, 0.05f);
  broadphase.aabbTest(lo, hi, waker);
}

// ---- world ------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : owner(w) {
  if (Engine* e = Engine::currentOrNull()) gravity = e->gravity();
  world.setGravity(toBt(gravity));
}

PhysicsWorld::Impl::~Impl() {
  for (JointSlot* j : joints) {
    dropConstraint(*j);
    j->joint->slot_ = nullptr;
    delete j;
  }
  for (Body* b : bodies) {
    for (ColliderSlot* s : b->colliders) {
      if (s->object && s->inWorld) world.removeCollisionObject(s->object.get());
      s->collider->slot_ = nullptr;
      delete s;
    }
    if (b->inWorld) world.removeRigidBody(b->rigid.get());
    b->rb->body_ = nullptr;
    delete b;
  }
  for (ColliderSlot* s : standalones) {
    if (s->inWorld) world.removeCollisionObject(s->object.get());
    s->collider->slot_ = nullptr;
    delete s;
  }
  for (ColliderSlot* s : pendingStandalones) {
    s->collider->slot_ = nullptr;
    delete s;
  }
}

void PhysicsWorld::step(float dt) { impl_->step(dt); }
void PhysicsWorld::deliverTriggers() { impl_->deliver(); }
void PhysicsWorld::flushChanges() { impl_->flush(); }
void PhysicsWorld::syncTransforms() {
  impl_->flush();
  impl_->pushTransforms();
}
void PhysicsWorld::onParentChanged(GameObject& obj, GameObject*) { impl_->parentChanged(obj); }

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s = impl_->stats;
  s.bodies = static_cast<int>(impl_->bodies.size());
  s.staticColliders = static_cast<int>(impl_->standalones.size() + impl_->pendingStandalones.size());
  s.joints = 0;
  for (JointSlot* j : impl_->joints)
    if (j->constraint) ++s.joints;
  return s;
}

void PhysicsWorld::Impl::step(float dt) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  lastStep = dt;
  if (Engine* e = Engine::currentOrNull(); e && !(e->gravity() == gravity)) {
    gravity = e->gravity();
    world.setGravity(toBt(gravity));
  }
  flush();
  pushTransforms();
  world.stepSimulation(dt, 0, dt);
  pullPoses();
  gatherTriggers();
  checkBrokenJoints();
  ++stats.steps;
}

// ---- registration -----------------------------------------------------------

Body* PhysicsWorld::Impl::ownerFor(GameObject& obj, const Body* skip) const {
  for (GameObject* o = &obj; o; o = o->transform().parent())
    if (Rigidbody* rb = simulatedBodyOn(*o); rb && rb->body_ != skip) return rb->body_;
  return nullptr;
}

void PhysicsWorld::Impl::markDirty(Body& b) {
  b.dirty = true;
  anyPending = true;
  if (!b.inDirtyList) {
    b.inDirtyList = true;
    dirtyBodies.push_back(&b);
  }
}

void PhysicsWorld::Impl::markDirty(JointSlot& j) {
  j.dirty = true;
  anyPending = true;
  if (!j.inDirtyList) {
    j.inDirtyList = true;
    dirtyJoints.push_back(&j);
  }
}

void PhysicsWorld::Impl::markBodyJointsDirty(Body& b) {
  for (JointSlot* j : b.joints) markDirty(*j);
}

void PhysicsWorld::Impl::addBody(Rigidbody& rb) {
  if (rb.body_) return;
  if (Rigidbody* other = simulatedBodyOn(rb.gameObject()); other && other != &rb) {
    Log::warning("\"" + rb.gameObject().name() + "\" already has a rigid body; the second one is left out");
    return;
  }
  auto* b = new Body;
  b->rb = &rb;
  b->proxy.kind = Proxy::BodySolid;
  b->proxy.body = b;
  b->index = static_cast<int>(bodies.size());
  bodies.push_back(b);
  rb.body_ = b;
  // Claim every collider below, down to the next body.
  GameObject& top = rb.gameObject();
  std::vector<GameObject*> stack{&top};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o != &top && simulatedBodyOn(*o)) continue;
    for (auto& c : o->components()) {
      auto* col = dynamic_cast<Collider*>(c.get());
      if (!col || !col->slot_ || col->slot_->character || col->slot_->owner == b) continue;
      ColliderSlot& s = *col->slot_;
      if (s.owner)
        detach(s);
      else
        removeStandalone(s);
      attach(s, *b);
    }
    for (GameObject* child : o->transform().children()) stack.push_back(child);
  }
  markDirty(*b);
  for (JointSlot* j : joints)
    if (j->joint->body() == &rb || j->joint->connectedBody() == &rb) markDirty(*j);
}

void PhysicsWorld::Impl::removeBody(Rigidbody& rb) {
  Body* b = rb.body_;
  if (!b) return;
  for (JointSlot* j : std::vector<JointSlot*>(b->joints)) {
    dropConstraint(*j);
    markDirty(*j);
  }
  if (b->rigid) {
    // A body that comes back later starts at rest.
    rb.desc_.velocity = Vec3{};
    rb.desc_.angularVelocity = Vec3{};
  }
  rb.body_ = nullptr;
  // Its colliders go to the next body above, or become static.
  for (ColliderSlot* s : std::vector<ColliderSlot*>(b->colliders)) {
    detach(*s);
    if (Body* above = ownerFor(s->collider->gameObject()))
      attach(*s, *above);
    else
      makeStandalone(*s);
  }
  if (b->inWorld) {
    wakeAround(*b->rigid);
    removeFromWorld(*b);
  }
  if (b->inDirtyList) std::erase(dirtyBodies, b);
  Body* last = bodies.back();
  bodies[b->index] = last;
  last->index = b->index;
  bodies.pop_back();
  delete b;
}

void PhysicsWorld::Impl::attach(ColliderSlot& s, Body& b) {
  s.owner = &b;
  s.ownerIndex = static_cast<int>(b.colliders.size());
  b.colliders.push_back(&s);
  markDirty(b);
}

void PhysicsWorld::Impl::detach(ColliderSlot& s) {
  Body& b = *s.owner;
  ColliderSlot* last = b.colliders.back();
  b.colliders[s.ownerIndex] = last;
  last->ownerIndex = s.ownerIndex;
  b.colliders.pop_back();
  if (s.childIndex >= 0 && s.childIndex < static_cast<int>(b.solids.size()) && b.solids[s.childIndex] == &s)
    b.solids[s.childIndex] = nullptr;
  std::erase(b.triggers, &s);
  if (s.object) {
    if (s.inWorld) world.removeCollisionObject(s.object.get());
    s.object.reset();
  }
  s.inWorld = false;
  s.owner = nullptr;
  s.ownerIndex = -1;
  s.childIndex = -1;
  markDirty(b);
}

void PhysicsWorld::Impl::addCollider(Collider& c) {
  if (c.slot_) return;
  auto* s = new ColliderSlot;
  s->collider = &c;
  s->character = dynamic_cast<CharacterController*>(&c);
  c.slot_ = s;
  if (!s->character)
    if (Body* b = ownerFor(c.gameObject())) {
      attach(*s, *b);
      return;
    }
  makeStandalone(*s);
}

void PhysicsWorld::Impl::removeCollider(Collider& c) {
  ColliderSlot* s = c.slot_;
  if (!s) return;
  purgePairs(c);
  if (s->owner)
    detach(*s);
  else
    removeStandalone(*s);
  c.slot_ = nullptr;
  delete s;
}

void PhysicsWorld::Impl::colliderChanged(Collider& c) {
  ColliderSlot* s = c.slot_;
  if (!s) return;
  if (s->trigger != c.isTrigger()) purgePairs(c);
  s->shapeDirty = true;
  if (s->owner) {
    markDirty(*s->owner);
  } else if (!s->pendingStandalone) {
    removeStandalone(*s);
    makeStandalone(*s);
  }
}

void PhysicsWorld::Impl::parentChanged(GameObject& obj) {
  // Colliders below `obj` (down to the next body) may now belong elsewhere.
  if (simulatedBodyOn(obj)) return;
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o != &obj && simulatedBodyOn(*o)) continue;
    Body* owner = nullptr;
    bool ownerKnown = false;
    for (auto& c : o->components()) {
      auto* col = dynamic_cast<Collider*>(c.get());
      if (!col || !col->slot_ || col->slot_->character) continue;
      if (!ownerKnown) {
        owner = ownerFor(*o);
        ownerKnown = true;
      }
      ColliderSlot& s = *col->slot_;
      if (s.owner == owner) {
        if (owner) markDirty(*owner);  // its place on the body changed
        continue;
      }
      if (s.owner)
        detach(s);
      else
        removeStandalone(s);
      if (owner)
        attach(s, *owner);
      else
        makeStandalone(s);
    }
    for (GameObject* child : o->transform().children()) stack.push_back(child);
  }
}

void PhysicsWorld::Impl::addJoint(Joint& j) {
  if (j.slot_) return;
  auto* js = new JointSlot;
  js->joint = &j;
  j.slot_ = js;
  joints.push_back(js);
  markDirty(*js);
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
  JointSlot* js = j.slot_;
  if (!js) return;
  dropConstraint(*js);
  std::erase(joints, js);
  if (js->inDirtyList) std::erase(dirtyJoints, js);
  j.slot_ = nullptr;
  delete js;
}

void PhysicsWorld::Impl::jointChanged(Joint& j, bool reanchor) {
  JointSlot* js = j.slot_;
  if (!js) return;
  if (reanchor) js->anchored = false;
  markDirty(*js);
}

// ---- standalone colliders ---------------------------------------------------

void PhysicsWorld::Impl::makeStandalone(ColliderSlot& s) {
  s.pendingStandalone = true;
  pendingStandalones.push_back(&s);
  anyPending = true;
}

void PhysicsWorld::Impl::removeStandalone(ColliderSlot& s) {
  if (s.pendingStandalone) {
    std::erase(pendingStandalones, &s);
    s.pendingStandalone = false;
  }
  if (s.standaloneIndex >= 0) {
    if (s.inWorld) {
      wakeAround(*s.object);
      world.removeCollisionObject(s.object.get());
    }
    ColliderSlot* last = standalones.back();
    standalones[s.standaloneIndex] = last;
    last->standaloneIndex = s.standaloneIndex;
    standalones.pop_back();
    s.standaloneIndex = -1;
  }
  s.object.reset();
  s.inWorld = false;
}

btTransform PhysicsWorld::Impl::colliderWorldFrame(const ColliderSlot& s) const {
  const Transform& t = s.collider->transform();
  Vec3 scale = t.lossyScale();
  Quat rot = t.rotation();
  Collider::Shape d = s.collider->shape();
  Vec3 centre = t.position() + rot * Vec3::scale(scale, d.center);
  // A character controller's capsule always stands upright.
  if (s.character) rot = Quat::identity();
  return toBt(centre, rot);
}

void PhysicsWorld::Impl::buildStandalone(ColliderSlot& s) {
  s.pendingStandalone = false;
  const Transform& t = s.collider->transform();
  bool trigger = s.collider->isTrigger();
  buildShape(s, t.lossyScale(), false);
  s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *s.object;
  o.setCollisionShape(s.built.shape.get());
  int flags = s.character ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.setWorldTransform(colliderWorldFrame(s));
  s.proxy = {Proxy::Standalone, nullptr, &s};
  o.setUserPointer(&s.proxy);
  int group = s.character ? kKinematic : (trigger ? kStaticTrigger : kStatic);
  // Static objects never wake: a resting body on them sleeps as it would on
  // Bullet's own static bodies.
  o.setActivationState(s.character ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  world.addCollisionObject(&o, group, maskOf(group));
  s.trigger = trigger;
  s.inWorld = true;
  s.seenVersion = t.version();
  s.standaloneIndex = static_cast<int>(standalones.size());
  standalones.push_back(&s);
}

void PhysicsWorld::Impl::placeStandalone(ColliderSlot& s) {
  s.seenVersion = s.collider->transform().version();
  btTransform frame = colliderWorldFrame(s);
  const btTransform& now = s.object->getWorldTransform();
  if ((frame.getOrigin() - now.getOrigin()).length2() < 1e-12f &&
      std::fabs(frame.getRotation().dot(now.getRotation())) > 1.0f - 1e-9f)
    return;  // re-parented in place, or a parent's version bumped without a move
  if (!s.character) wakeAround(*s.object);  // what rested on it
  s.object->setWorldTransform(frame);
  world.updateSingleAabb(s.object.get());
}

// ---- shapes -------------------------------------------------------------------

void PhysicsWorld::Impl::buildShape(ColliderSlot& s, const Vec3& scaleIn, bool forBody) {
  Vec3 scale = absVec(scaleIn);
  Collider::Shape d = s.collider->shape();
  if (!s.shapeDirty && s.built.shape && s.builtScale == scale) return;
  BuiltShape out;
  constexpr float kMin = 1e-4f;
  auto hullFrom = [&](const std::vector<Vec3>* pts) {
    auto hull = std::make_unique<btConvexHullShape>();
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    if (pts)
      for (const Vec3& p : *pts) {
        Vec3 q = Vec3::scale(p, scale);
        if (!q.isFinite()) continue;
        hull->addPoint(toBt(q), false);
        lo = Vec3::min(lo, q);
        hi = Vec3::max(hi, q);
      }
    if (hull->getNumPoints() == 0) {
      Log::warning("collider on \"" + s.collider->gameObject().name() + "\" has no points; it is a small box");
      out.shape = std::make_unique<btBoxShape>(btVector3(0.05f, 0.05f, 0.05f));
      out.centredPrimitive = true;
      out.volume = 0.001f;
      return;
    }
    hull->recalcLocalAabb();
    Vec3 size = hi - lo;
    out.volume = std::max(size.x, kMin) * std::max(size.y, kMin) * std::max(size.z, kMin);
    out.centroid = toBt((lo + hi) * 0.5f);
    out.shape = std::move(hull);
  };
  switch (d.kind) {
    case Collider::Shape::Box: {
      Vec3 he = Vec3::scale(absVec(d.halfExtents), scale);
      he = Vec3::max(he, {kMin, kMin, kMin});
      out.shape = std::make_unique<btBoxShape>(toBt(he));
      out.centredPrimitive = true;
      out.volume = 8.0f * he.x * he.y * he.z;
      break;
    }
    case Collider::Shape::Sphere: {
      float r = std::max(std::fabs(d.radius) * std::max({scale.x, scale.y, scale.z}), kMin);
      out.shape = std::make_unique<btSphereShape>(r);
      out.centredPrimitive = true;
      out.volume = 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case Collider::Shape::Capsule: {
      int a = std::clamp(d.axis, 0, 2);
      float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
      float r = std::max(std::fabs(d.radius) * across, kMin);
      float h = std::max(std::fabs(d.height) * scale[a], 2.0f * r);
      float cyl = h - 2.0f * r;
      if (a == 0)
        out.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (a == 2)
        out.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      else
        out.shape = std::make_unique<btCapsuleShape>(r, cyl);
      out.centredPrimitive = true;
      out.volume = kPi * r * r * cyl + 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case Collider::Shape::Cylinder: {
      int a = std::clamp(d.axis, 0, 2);
      float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
      float r = std::max(std::fabs(d.radius) * across, kMin);
      float half = std::max(std::fabs(d.height) * scale[a] * 0.5f, kMin);
      // Bullet's cylinders take half extents with the axis' entry as the
      // half height; the margin lies inside them.
      btVector3 he(r, r, r);
      he[a] = half;
      if (a == 0)
        out.shape = std::make_unique<btCylinderShapeX>(he);
      else if (a == 2)
        out.shape = std::make_unique<btCylinderShapeZ>(he);
      else
        out.shape = std::make_unique<btCylinderShape>(he);
      out.centredPrimitive = true;
      out.volume = kPi * r * r * 2.0f * half;
      break;
    }
    case Collider::Shape::ConvexHull: hullFrom(d.points); break;
    case Collider::Shape::TriangleMesh: {
      if (forBody) {
        if (!s.warnedConcave) {
          Log::warning("MeshCollider on \"" + s.collider->gameObject().name() +
                       "\": a non-convex mesh on a rigid body is used as its convex hull");
          s.warnedConcave = true;
        }
        hullFrom(d.points);
        break;
      }
      const std::vector<Vec3>& pts = *d.points;
      const std::vector<int>& tris = *d.triangles;
      int n = static_cast<int>(pts.size());
      out.meshVertices.reserve(pts.size() * 3);
      for (const Vec3& p : pts) {
        Vec3 q = Vec3::scale(p, scale);
        out.meshVertices.insert(out.meshVertices.end(), {q.x, q.y, q.z});
      }
      for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        int a = tris[i], b = tris[i + 1], c = tris[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        // Our triangles run counter-clockwise seen from outside in a
        // left-handed world; Bullet wants the cross product outward.
        out.meshIndices.insert(out.meshIndices.end(), {a, c, b});
      }
      if (out.meshIndices.empty()) {
        Log::warning("MeshCollider on \"" + s.collider->gameObject().name() + "\" has no triangles; using its hull");
        hullFrom(d.points);
        break;
      }
      out.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(out.meshIndices.size() / 3), out.meshIndices.data(), 3 * static_cast<int>(sizeof(int)), n,
          out.meshVertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
      out.shape = std::make_unique<btBvhTriangleMeshShape>(out.meshArray.get(), true);
      out.volume = 0;
      break;
    }
  }
  s.built = std::move(out);
  s.builtScale = scale;
  s.shapeDirty = false;
}

// ---- bodies -------------------------------------------------------------------

btTransform PhysicsWorld::Impl::bodyTransformFor(const Body& b, const Vec3& objPos, const Quat& objRot) const {
  btQuaternion q = toBt(objRot.normalized());
  return btTransform(q, toBt(objPos) + quatRotate(q, b.com));
}

void PhysicsWorld::Impl::objectPoseOf(const Body& b, Vec3& pos, Quat& rot) const {
  const btTransform& t = b.rigid->getWorldTransform();
  btQuaternion q = t.getRotation();
  rot = fromBt(q);
  pos = fromBt(t.getOrigin() - quatRotate(q, b.com));
}

bool PhysicsWorld::Impl::relativePose(const Body& b, const ColliderSlot& s, Vec3& pos, Quat& rot, Vec3& scale) const {
  GameObject* chain[32];
  int n = 0;
  const GameObject* top = &b.rb->gameObject();
  for (GameObject* o = &s.collider->gameObject(); o != top; o = o->transform().parent()) {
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

btTransform PhysicsWorld::Impl::childTransform(const Body& b, const ColliderSlot& s) const {
  return btTransform(toBt(s.relRotation), toBt(s.relPosition) - b.com);
}

void PhysicsWorld::Impl::removeFromWorld(Body& b) {
  if (!b.inWorld) return;
  world.removeRigidBody(b.rigid.get());
  b.inWorld = false;
}

void PhysicsWorld::Impl::rebuildBody(Body& b) {
  b.dirty = false;
  Rigidbody& rb = *b.rb;
  const RigidbodyDesc& desc = rb.desc_;
  Transform& t = rb.transform();
  bool kinematic = desc.isKinematic;
  b.seenScale = t.lossyScale();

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
      if (s->inWorld) world.removeCollisionObject(s->object.get());
      s->object.reset();
      s->inWorld = false;
    }
  b.triggers.clear();
  b.solids.clear();
  b.childColliders = false;

  float totalVolume = 0;
  btVector3 weighted(0, 0, 0), plain(0, 0, 0);
  for (ColliderSlot* s : b.colliders) {
    if (!relativePose(b, *s, s->relPosition, s->relRotation, s->relScale)) {
      s->relPosition = Vec3{};
      s->relRotation = Quat::identity();
      s->relScale = t.lossyScale();
    }
    buildShape(*s, s->relScale, true);
    if (&s->collider->gameObject() != &rb.gameObject()) b.childColliders = true;
    s->trigger = s->collider->isTrigger();
    if (s->trigger) {
      s->childIndex = -1;
      b.triggers.push_back(s);
      continue;
    }
    s->childIndex = static_cast<int>(b.solids.size());
    b.solids.push_back(s);
    btVector3 c = toBt(s->relPosition) + quatRotate(toBt(s->relRotation), s->built.centroid);
    weighted += c * s->built.volume;
    plain += c;
    totalVolume += s->built.volume;
  }

  btVector3 com(0, 0, 0);
  if (!b.solids.empty())
    com = totalVolume > 1e-12f ? weighted / totalVolume : plain / static_cast<btScalar>(b.solids.size());
  bool direct = false;
  if (b.solids.size() == 1) {
    ColliderSlot& only = *b.solids[0];
    const Quat& r = only.relRotation;
    if (only.built.centredPrimitive && std::fabs(r.x) < 1e-6f && std::fabs(r.y) < 1e-6f && std::fabs(r.z) < 1e-6f) {
      direct = true;
      com = toBt(only.relPosition);
    }
  }

  btCollisionShape* shape = nullptr;
  std::unique_ptr<btCompoundShape> fresh;
  if (b.solids.empty()) {
    shape = &placeholderShape;
  } else if (direct) {
    shape = b.solids[0]->built.shape.get();
  } else {
    // A fresh compound each time: cheaper than emptying the old one, and the
    // pairs that cached the old one's children are cleaned below.
    fresh = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    b.com = com;  // child frames are relative to the new centre of mass
    for (ColliderSlot* s : b.solids) fresh->addChildShape(childTransform(b, *s), s->built.shape.get());
    shape = fresh.get();
  }
  b.direct = direct;

  bool comMoved = !b.rigid || !(com == oldCom) || b.revision == 0;
  b.com = com;
  if (comMoved) {
    ++b.revision;
    markBodyJointsDirty(b);
  }

  float mass = kinematic ? 0.0f : std::max(desc.mass, 1e-7f);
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
    b.rigid->setLinearVelocity(toBt(desc.velocity));
    b.rigid->setAngularVelocity(toBt(desc.angularVelocity * kDegToRad));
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
      if (b.inWorld && b.rigid->getBroadphaseHandle())
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.rigid->getBroadphaseHandle(), &dispatcher);
      b.activeShape = shape;
    }
    if (fresh) b.compound = std::move(fresh);
    if (comMoved) {
      // Same object pose, new centre: the centre's velocity picks up ω × offset.
      btVector3 w = b.rigid->getAngularVelocity();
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
  bool readd = !b.inWorld || kinematic != b.builtKinematic || group != b.group;
  if (readd) removeFromWorld(b);
  int flags = r.getCollisionFlags();
  if (kinematic)
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  else
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
  r.setCollisionFlags(flags);
  r.setMassProps(mass, inertia);
  r.updateInertiaTensor();
  b.group = group;
  b.builtKinematic = kinematic;
  if (readd) {
    world.addRigidBody(&r, group, maskOf(group));
    b.inWorld = true;
    r.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    r.setDeactivationTime(0);
  } else {
    world.updateSingleAabb(&r);
    r.activate(true);
  }
  // Fast bodies sweep their motion (a sphere inside their thinnest part),
  // so that a thrown box does not pass through a wall between two steps.
  if (!kinematic && !b.solids.empty()) {
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    float thinnest = std::max(std::min({half.x(), half.y(), half.z()}), 0.005f);
    r.setCcdMotionThreshold(thinnest);
    r.setCcdSweptSphereRadius(0.8f * thinnest);
  } else {
    r.setCcdMotionThreshold(0);
  }
  bodySettingsChanged(b, false);

  for (ColliderSlot* s : b.triggers) {
    s->object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s->object;
    o.setCollisionShape(s->built.shape.get());
    o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o.setWorldTransform(r.getWorldTransform() * childTransform(b, *s));
    s->proxy = {Proxy::BodyTrigger, &b, s};
    o.setUserPointer(&s->proxy);
    o.setActivationState(DISABLE_DEACTIVATION);
    o.setIgnoreCollisionCheck(&r, true);
    r.setIgnoreCollisionCheck(&o, true);
    world.addCollisionObject(&o, kBodyTrigger, maskOf(kBodyTrigger));
    s->inWorld = true;
  }
  ++stats.compoundBuilds;
}

void PhysicsWorld::Impl::bodySettingsChanged(Body& b, bool structural) {
  if (structural || !b.rigid) {
    markDirty(b);
    return;
  }
  const RigidbodyDesc& d = b.rb->desc_;
  btRigidBody& r = *b.rigid;
  r.setDamping(bulletDamping(d.drag, lastStep), bulletDamping(d.angularDrag, lastStep));
  r.setAngularFactor(d.freezeRotation ? 0.0f : 1.0f);
  if (d.freezeRotation) r.setAngularVelocity(btVector3(0, 0, 0));
  if (d.useGravity && !b.builtKinematic) {
    r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(toBt(gravity));
  } else {
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(btVector3(0, 0, 0));
  }
  if (!b.builtKinematic) r.activate(true);
}

// ---- joints -------------------------------------------------------------------

void PhysicsWorld::Impl::dropConstraint(JointSlot& j) {
  if (j.constraint) {
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
  if (j.a) std::erase(j.a->joints, &j);
  if (j.b) std::erase(j.b->joints, &j);
  j.a = j.b = nullptr;
}

namespace {
// A frame whose `primary` axis (0 x, 1 y, 2 z) runs along `dir`, with
// `hint` (if usable) giving the direction of the next axis.
btMatrix3x3 basisAlong(const Vec3& dirIn, int primary, const Vec3& hintIn) {
  btVector3 d = toBt(dirIn.sqrLength() > 1e-12f ? dirIn.normalized() : Vec3::right());
  btVector3 h = toBt(hintIn);
  h -= d * d.dot(h);
  if (h.length2() < 1e-10f) {
    btVector3 p, q;
    btPlaneSpace1(d, p, q);
    h = p;
  }
  h.normalize();
  btVector3 third = d.cross(h);
  btVector3 cols[3];
  cols[primary] = d;
  cols[(primary + 1) % 3] = h;
  cols[(primary + 2) % 3] = third;
  return btMatrix3x3(cols[0].x(), cols[1].x(), cols[2].x(), cols[0].y(), cols[1].y(), cols[2].y(), cols[0].z(),
                     cols[1].z(), cols[2].z());
}
}  // namespace

void PhysicsWorld::Impl::buildJoint(JointSlot& js) {
  js.dirty = false;
  dropConstraint(js);
  if (js.broken) return;
  Joint& j = *js.joint;
  Rigidbody* ownRb = j.body();
  if (!ownRb && !js.warnedNoBody) {
    Log::warning("joint on \"" + j.gameObject().name() + "\" has no rigid body on its object; it waits for one");
    js.warnedNoBody = true;
  }
  Body* a = ownRb ? ownRb->body_ : nullptr;
  if (!a || !a->rigid) return;  // waits for its body
  Rigidbody* other = j.connectedBody();
  Body* bb = other && other->body_ && other->body_->rigid ? other->body_ : nullptr;
  if (bb == a) {
    Log::warning("joint on \"" + j.gameObject().name() + "\" is connected to its own body; ignored");
    return;
  }
  bool toWorld = bb == nullptr;
  if (!js.anchored || js.anchoredToWorld != toWorld || js.anchoredTo.get() != other) {
    Vec3 scale = j.transform().lossyScale();
    btTransform frame;
    frame.setIdentity();
    if (j.kind() != Joint::Kind::Fixed) {
      frame.setOrigin(toBt(Vec3::scale(scale, j.anchor())));
      if (j.kind() == Joint::Kind::Hinge) {
        frame.setBasis(basisAlong(j.axis(), 2, Vec3::up()));
      } else {
        // Cone twist: x twists, z carries swing 1 (the swing axis), y swing 2.
        auto& cj = static_cast<CharacterJoint&>(j);
        frame.setBasis(basisAlong(j.axis(), 0, Vec3::cross(cj.swingAxis(), j.axis())));
      }
    }
    Vec3 pa;
    Quat qa;
    objectPoseOf(*a, pa, qa);
    btTransform worldFrame = toBt(pa, qa) * frame;
    js.frameA = frame;
    if (toWorld) {
      js.frameB = worldFrame;
    } else {
      Vec3 pb;
      Quat qb;
      objectPoseOf(*bb, pb, qb);
      js.frameB = toBt(pb, qb).inverse() * worldFrame;
    }
    js.anchored = true;
    js.anchoredToWorld = toWorld;
    js.anchoredTo = other;
  }
  btTransform fa = btTransform(btQuaternion::getIdentity(), -a->com) * js.frameA;
  btTransform fb = toWorld ? js.frameB : btTransform(btQuaternion::getIdentity(), -bb->com) * js.frameB;
  btRigidBody& ra = *a->rigid;
  btRigidBody& rbody = toWorld ? btTypedConstraint::getFixedBody() : *bb->rigid;
  std::unique_ptr<btTypedConstraint> c;
  switch (j.kind()) {
    case Joint::Kind::Fixed: c = std::make_unique<btFixedConstraint>(ra, rbody, fa, fb); break;
    case Joint::Kind::Hinge: {
      auto& hj = static_cast<HingeJoint&>(j);
      auto h = std::make_unique<btHingeConstraint>(ra, rbody, fa, fb, false);
      if (hj.useLimits()) h->setLimit(hj.minAngle() * kDegToRad, hj.maxAngle() * kDegToRad);
      c = std::move(h);
      break;
    }
    case Joint::Kind::Cone: {
      auto& cj = static_cast<CharacterJoint&>(j);
      // Bullet's twist limit is symmetric about the rest pose and measures
      // frame A's turn from frame B: turning frame A back by the middle of our
      // range centres Bullet's limit on it: our body then twists between low
      // and high, right-handed about the axis.
      float mid = 0.5f * (cj.lowTwistLimit() + cj.highTwistLimit());
      float half = std::max(0.5f * (cj.highTwistLimit() - cj.lowTwistLimit()), 0.5f);
      btTransform turned = fa * btTransform(btQuaternion(btVector3(1, 0, 0), -mid * kDegToRad));
      auto k = std::make_unique<btConeTwistConstraint>(ra, rbody, turned, fb);
      k->setLimit(std::max(cj.swing1Limit(), 0.5f) * kDegToRad, std::max(cj.swing2Limit(), 0.5f) * kDegToRad,
                  half * kDegToRad);
      c = std::move(k);
      break;
    }
  }
  if (j.breakForce() < Joint::kUnbreakable) c->setBreakingImpulseThreshold(j.breakForce() * lastStep);
  world.addConstraint(c.get(), !j.enableCollision());
  js.constraint = std::move(c);
  js.a = a;
  js.b = bb;
  a->joints.push_back(&js);
  if (bb) bb->joints.push_back(&js);
  js.revA = a->revision;
  js.revB = bb ? bb->revision : 0;
  ra.activate(true);
  if (bb) bb->rigid->activate(true);
}

void PhysicsWorld::Impl::checkBrokenJoints() {
  for (JointSlot* js : joints)
    if (js->constraint && !js->constraint->isEnabled()) {
      Log::info("joint on \"" + js->joint->gameObject().name() + "\" broke");
      js->broken = true;
      dropConstraint(*js);
      owner.scene().destroy(js->joint);
    }
}

// ---- pending changes --------------------------------------------------------

void PhysicsWorld::Impl::flush() {
  if (!anyPending) return;
  anyPending = false;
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
  auto dj = std::move(dirtyJoints);
  dirtyJoints.clear();
  for (JointSlot* j : dj) {
    j->inDirtyList = false;
    if (j->dirty) buildJoint(*j);
  }
}

// ---- poses between the scene and Bullet -------------------------------------

void PhysicsWorld::Impl::pushTransforms() {
  for (size_t i = 0; i < standalones.size(); ++i) {
    ColliderSlot& s = *standalones[i];
    const Transform& t = s.collider->transform();
    if (t.version() == s.seenVersion) continue;
    if (!(absVec(t.lossyScale()) == s.builtScale)) {
      s.shapeDirty = true;
      removeStandalone(s);
      buildStandalone(s);
      --i;  // the slot moved to the end of the list; whatever took its place is looked at next
      continue;
    }
    placeStandalone(s);
  }
  bool rebuilt = false;
  for (Body* bp : bodies) {
    Body& b = *bp;
    if (!b.rigid) continue;
    Transform& t = b.rb->transform();
    if (t.version() != b.seenVersion) {
      Vec3 scale = t.lossyScale();
      if (!(scale == b.seenScale)) {
        b.seenScale = scale;
        rebuildBody(b);
        rebuilt = true;
      }
      Vec3 p = t.position();
      Quat q = t.rotation();
      if (!nearlyEqual(p, b.seenPosition) || !nearlyEqual(q, b.seenRotation)) {
        if (b.builtKinematic) {
          // The game carries it: travel there, pushing what is in the way
          // (Bullet derives the velocity from the pose it comes from).
          b.rigid->setWorldTransform(bodyTransformFor(b, p, q));
        } else {
          b.rigid->setCenterOfMassTransform(bodyTransformFor(b, p, q));
          b.rigid->activate(true);
          b.prevPosition = b.currPosition = p;
          b.prevRotation = b.currRotation = q;
        }
      }
      b.seenVersion = t.version();
      b.seenPosition = p;
      b.seenRotation = q;
    }
    if (b.childColliders) {
      for (ColliderSlot* s : b.colliders) {
        Vec3 rp, rs;
        Quat rq;
        if (relativePose(b, *s, rp, rq, rs) && (!(rp == s->relPosition) || !(rq == s->relRotation) || !(rs == s->relScale))) {
          rebuildBody(b);
          rebuilt = true;
          break;
        }
      }
    }
    if (b.hasMove) {
      b.hasMove = false;
      btTransform target = bodyTransformFor(b, b.movePosition, b.moveRotation);
      if (b.builtKinematic) {
        b.rigid->setWorldTransform(target);  // Bullet derives the velocity from the last pose
        b.writeBack = true;
      } else {
        b.rigid->setCenterOfMassTransform(target);
        b.rigid->activate(true);
      }
    }
    for (ColliderSlot* s : b.triggers)
      if (s->object) s->object->setWorldTransform(b.rigid->getWorldTransform() * childTransform(b, *s));
  }
  if (rebuilt) flush();  // joints re-anchored by the rebuilds
}

void PhysicsWorld::Impl::pullPoses() {
  auto write = [this](Body& b) {
    Vec3 p;
    Quat q;
    objectPoseOf(b, p, q);
    Transform& t = b.rb->transform();
    if (!p.isFinite() || !q.isFinite()) {
      Log::error("physics: \"" + b.rb->gameObject().name() + "\" left the finite world; put back at rest");
      b.rigid->setCenterOfMassTransform(bodyTransformFor(b, b.seenPosition, b.seenRotation));
      b.rigid->setLinearVelocity(btVector3(0, 0, 0));
      b.rigid->setAngularVelocity(btVector3(0, 0, 0));
      p = b.seenPosition;
      q = b.seenRotation;
    }
    t.setPositionAndRotation(p, q);
    b.seenVersion = t.version();
    b.seenPosition = p;
    b.seenRotation = q;
    b.prevPosition = b.currPosition;
    b.prevRotation = b.currRotation;
    b.currPosition = p;
    b.currRotation = q;
  };
  for (Body* bp : bodies) {
    Body& b = *bp;
    if (!b.rigid || !b.inWorld) continue;
    if (b.builtKinematic) {
      if (b.writeBack) {
        b.writeBack = false;
        write(b);
      }
      continue;
    }
    if (b.rigid->isActive()) {
      write(b);
    } else {
      b.prevPosition = b.currPosition;
      b.prevRotation = b.currRotation;
    }
  }
  // A body below another moved with it when that one was written: put it
  // back where its own simulation has it.
  for (int pass = 0; pass < 8; ++pass) {
    bool any = false;
    for (Body* bp : bodies) {
      Body& b = *bp;
      if (!b.rigid || !b.inWorld || b.builtKinematic) continue;
      if (b.rb->transform().version() != b.seenVersion) {
        write(b);
        any = true;
      }
    }
    if (!any) break;
  }
}

// ---- triggers -------------------------------------------------------------------

Collider* PhysicsWorld::Impl::colliderOf(const btCollisionObject* obj, int childIndex) const {
  if (!obj) return nullptr;
  auto* p = static_cast<const Proxy*>(obj->getUserPointer());
  if (!p) return nullptr;
  switch (p->kind) {
    case Proxy::Standalone:
    case Proxy::BodyTrigger: return p->collider ? p->collider->collider : nullptr;
    case Proxy::BodySolid: {
      const Body& b = *p->body;
      if (b.solids.empty()) return nullptr;
      if (b.direct) return b.solids[0] ? b.solids[0]->collider : nullptr;
      if (childIndex < 0 || childIndex >= static_cast<int>(b.solids.size()) || !b.solids[childIndex]) return nullptr;
      return b.solids[childIndex]->collider;
    }
    default: return nullptr;
  }
}

void PhysicsWorld::Impl::purgePairs(Collider& c) {
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->a == &c || it->b == &c) {
      lateExits.push_back({TriggerEvent::Exit, Ref<Collider>(it->a), Ref<Collider>(it->b)});
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
}

void PhysicsWorld::Impl::gatherTriggers() {
  std::unordered_set<PairKey, PairHash> now;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > 0) continue;
      Collider* a = colliderOf(o0, pt.m_index0);
      Collider* b = colliderOf(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      if (!a->isTrigger() && !b->isTrigger()) continue;
      Rigidbody* ra = a->attachedRigidbody();
      if (ra && ra == b->attachedRigidbody()) continue;
      now.insert(a < b ? PairKey{a, b} : PairKey{b, a});
    }
  }
  // Told in a fixed order (by object id, then component), not the hash set's.
  std::vector<std::pair<PairKey, TriggerEvent::Kind>> told;
  for (const PairKey& k : now) told.push_back({k, pairs.count(k) ? TriggerEvent::Stay : TriggerEvent::Enter});
  for (const PairKey& k : pairs)
    if (!now.count(k)) told.push_back({k, TriggerEvent::Exit});
  auto rank = [](const Collider* c) {
    return std::pair<uint32_t, int>(c->gameObject().id(), c->gameObject().componentIndex(c));
  };
  auto ordered = [&](const PairKey& k) {
    auto ra = rank(k.a), rb = rank(k.b);
    return ra < rb ? std::make_pair(ra, rb) : std::make_pair(rb, ra);
  };
  std::sort(told.begin(), told.end(), [&](const auto& x, const auto& y) { return ordered(x.first) < ordered(y.first); });
  for (const auto& [k, kind] : told) events.push_back({kind, Ref<Collider>(k.a), Ref<Collider>(k.b)});
  pairs = std::move(now);
}

namespace {
void tellObject(GameObject& obj, Collider& other, TriggerEvent::Kind kind) {
  std::vector<Component*> comps;
  comps.reserve(obj.components().size());
  for (auto& c : obj.components()) comps.push_back(c.get());
  for (Component* c : comps) {
    if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
    switch (kind) {
      case TriggerEvent::Enter: c->onTriggerEnter(other); break;
      case TriggerEvent::Stay: c->onTriggerStay(other); break;
      case TriggerEvent::Exit: c->onTriggerExit(other); break;
    }
  }
}

void tellSide(Collider& self, Collider& other, TriggerEvent::Kind kind) {
  GameObject& own = self.gameObject();
  Rigidbody* body = self.attachedRigidbody();
  GameObject* bodyObj = body ? &body->gameObject() : nullptr;
  tellObject(own, other, kind);
  if (bodyObj && bodyObj != &own) tellObject(*bodyObj, other, kind);
}
}  // namespace

void PhysicsWorld::Impl::deliver() {
  std::vector<TriggerEvent> list = std::move(lateExits);
  lateExits.clear();
  for (auto& e : events) list.push_back(std::move(e));
  events.clear();
  for (const TriggerEvent& e : list) {
    // A collider destroyed since is gone: nothing is said about it.
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    tellSide(*a, *b, e.kind);
    if (!e.a.get() || !e.b.get()) continue;
    tellSide(*b, *a, e.kind);
  }
}

}  // namespace bw
