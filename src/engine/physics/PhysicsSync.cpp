// Poses between the scene and PhysicsWorld: what the game moved goes to
// Bullet before a step, what Bullet simulated comes back after it.
#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace bw {

using namespace physics_detail;

namespace {

bool nearlyEqual(const Vec3& a, const Vec3& b) { return (a - b).sqrLength() < 1e-10f; }
// The same rotation written again, to within rounding (a normalised copy
// differs in its last bits; q and -q turn alike). A millionth a component is
// about 1e-4 degrees: a slow turn applied a little every frame still counts.
bool nearlyEqual(const Quat& a, const Quat& b) {
  constexpr float kRounding = 1e-6f;
  auto within = [](const Quat& p, const Quat& q) {
    return std::fabs(p.x - q.x) <= kRounding && std::fabs(p.y - q.y) <= kRounding &&
           std::fabs(p.z - q.z) <= kRounding && std::fabs(p.w - q.w) <= kRounding;
  };
  return within(a, b) || within(a, Quat{-b.x, -b.y, -b.z, -b.w});
}

// A transform's version, without the call for an object with no parent
// (most bodies), whose version is its own local one.
uint64_t versionOf(const Transform& t) { return t.parent() ? t.version() : t.localVersion(); }

}  // namespace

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
    Transform& t = *b.transform;
    if (versionOf(t) != b.seenVersion) {
      Vec3 scale = t.lossyScale();
      if (!(scale == b.seenScale)) {
        b.seenScale = scale;
        rebuildBody(b);
        rebuilt = true;
      }
      Vec3 p = t.position();
      Quat q = t.rotation();
      if (!nearlyEqual(p, b.seenPosition) || !nearlyEqual(q, b.seenRotation)) {
        stirred = true;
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
    if (b.childColliders && t.belowVersion() != b.seenBelowVersion) {
      // Something moved between the body's object and its colliders (the
      // bodies below, which stop the marks, do not count): the slots' chain
      // versions tell which without working out the poses.
      b.seenBelowVersion = t.belowVersion();
      for (ColliderSlot* s : b.colliders) {
        const uint64_t seen = chainVersion(b, *s);
        if (seen == s->seenChainVersion) continue;
        s->seenChainVersion = seen;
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
      stirred = true;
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
    Transform& t = *b.transform;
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
  awake.clear();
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
      awake.push_back(&b);
    } else {
      b.prevPosition = b.currPosition;
      b.prevRotation = b.currRotation;
    }
  }
  // A body below another moved with it when that one was written: put it
  // back where its own simulation has it. Only a body with a body above it
  // can have moved so, unless a step hook moved objects since the poses
  // went to Bullet: then every body is looked at.
  const bool nestedOnly = Physics::fastPaths() && stepHooks.empty();
  if (nestedOnly && nestedStale) findNested();
  const std::vector<Body*>& candidates = nestedOnly ? nested : bodies;
  for (int pass = 0; pass < 8 && !candidates.empty(); ++pass) {
    bool any = false;
    for (Body* bp : candidates) {
      Body& b = *bp;
      if (!b.rigid || !b.inWorld || b.builtKinematic) continue;
      if (versionOf(*b.transform) != b.seenVersion) {
        write(b);
        any = true;
      }
    }
    if (!any) break;
  }
}

void PhysicsWorld::Impl::findNested() {
  nestedStale = false;
  nested.clear();
  auto hasBody = [this](const GameObject& o) {
    for (auto& c : o.components())
      if (auto* rb = componentCast<Rigidbody>(c.get()); rb && bodyOf(*rb)) return true;
    return false;
  };
  for (Body* b : bodies)
    for (GameObject* o = b->transform->parent(); o; o = o->transform().parent())
      if (hasBody(*o)) {
        nested.push_back(b);
        break;
      }
}

}  // namespace bw
