/*
 * Moves an upright capsule through the Bullet world by sweeps rather than forces. move() first
 * pushes the capsule out of overlaps, then tries the path up, across and down, raised by the step
 * offset while it crosses; if that ends on ground too steep to stand on, it repeats the path
 * unraised. Both tries start from the same pushed-out position, and only the final result reaches
 * the transform, the grounded state and the touch flags. Radius, height and center setters
 * announce shape changes, while step offset, slope limit and skin width are simply read by the
 * next move.
 */
#include "engine/physics/CharacterController.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

using namespace physics_detail;

BW_REFLECT(CharacterController, Collider,
           property("radius", &CharacterController::radius, &CharacterController::setRadius),
           property("height", &CharacterController::height, &CharacterController::setHeight),
           property("center", &CharacterController::center, &CharacterController::setCenter),
           property("step_offset", &CharacterController::stepOffset, &CharacterController::setStepOffset),
           property("slope_limit", &CharacterController::slopeLimit, &CharacterController::setSlopeLimit),
           property("skin_width", &CharacterController::skinWidth, &CharacterController::setSkinWidth),
           readonly("is_grounded", &CharacterController::isGrounded))

namespace {

// True means the caller must leave its field alone. Negative values are refused here, not turned
// into magnitudes; zero passes.
bool refused(const CharacterController& cc, const char* what, float v) {
  if (std::isfinite(v) && v >= 0.0f) return false;
  Log::warning(std::string("CharacterController on \"") + cc.gameObject().name() + "\": " + what + " " +
               std::to_string(v) + " refused");
  return true;
}

struct SweepHit {
  float fraction = 1;
  Vec3 normal;
  Vec3 point;  // world
};

// The capsule's view of the world: everything solid except itself and the
// objects below it.
bool blocks(const PhysicsWorld::Impl& w, const btCollisionObject* obj, int child, const btCollisionObject* self,
            const GameObject& owner) {
  if (obj == self || (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
  Collider* c = w.colliderOf(obj, child);
  return c && !c->isTrigger() && !c->gameObject().transform().isChildOf(owner);
}

// A coarse filter on whole objects, run before the costly shape tests; blocks() later decides for
// the single child collider that was hit.
bool solidProxy(const btBroadphaseProxy* proxy, const btCollisionObject* self) {
  auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (obj == self || (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
  auto* p = static_cast<const Proxy*>(obj->getUserPointer());
  return p && !(p->kind == Proxy::BodySolid && p->body->solids.empty());
}

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const PhysicsWorld::Impl& world;
  const btCollisionObject* self;
  const GameObject& owner;
  bool hit = false;
  SweepHit result;
  SweepCallback(const PhysicsWorld::Impl& w, const btCollisionObject* s, const GameObject& o)
      : world(w), self(s), owner(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return solidProxy(proxy, self); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // Returning the unchanged fraction keeps the sweep's range, so an ignored collider cannot hide
    // a solid one farther along.
    if (!blocks(world, r.m_hitCollisionObject, child, self, owner)) return m_closestHitFraction;
    // Bullet may report the normal in the hit object's frame; the rest of the move needs it in
    // world space.
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hit = true;
    result.fraction = r.m_hitFraction;
    result.normal = fromBt(n.safeNormalize());
    result.point = fromBt(r.m_hitPointLocal);
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  const PhysicsWorld::Impl& world;
  const btCollisionObject* self;
  const GameObject& owner;
  float deepest = 0;
  Vec3 push;
  PenetrationCallback(const PhysicsWorld::Impl& w, const btCollisionObject* s, const GameObject& o)
      : world(w), self(s), owner(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return solidProxy(proxy, self); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    float depth = -cp.getDistance();
    // Distance is negative in an overlap, so -0.05 gives a depth of 0.05. Starting from 0 drops
    // contacts that do not overlap, and only the deepest is kept.
    if (depth <= deepest) return 0;
    bool selfFirst = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    if (!blocks(world, other, selfFirst ? i1 : i0, self, owner)) return 0;
    // The normal on B points from B towards A.
    Vec3 n = fromBt(cp.m_normalWorldOnB);
    deepest = depth;
    push = (selfFirst ? n : -n) * depth;
    return 0;
  }
};

}  // namespace

void CharacterController::setRadius(float r) {
  if (refused(*this, "radius", r) || r == radius_) return;
  radius_ = r;
  shapeChanged();
}

void CharacterController::setHeight(float h) {
  if (refused(*this, "height", h) || h == height_) return;
  height_ = h;
  shapeChanged();
}

void CharacterController::setCenter(const Vec3& c) {
  if (refuseNonFiniteOn("CharacterController", gameObject().name(), "center", c)) return;
  if (c == center_) return;
  center_ = c;
  shapeChanged();
}

void CharacterController::setStepOffset(float metres) {
  // No shapeChanged() here: the step offset is not part of the shape.
  if (refused(*this, "step offset", metres)) return;
  stepOffset_ = metres;
}

void CharacterController::setSlopeLimit(float degrees) {
  if (refused(*this, "slope limit", degrees)) return;
  slopeLimit_ = std::min(degrees, 90.0f);
}

void CharacterController::setSkinWidth(float metres) {
  if (refused(*this, "skin width", metres)) return;
  skinWidth_ = metres;
}

// Always upright.
Collider::Shape CharacterController::shape() const { return Shape::capsule(center_, radius_, height_, 1); }

int CharacterController::move(const Vec3& d) {
  // A refused move changes nothing and repeats the flags of the move before it.
  if (refuseNonFiniteOn("CharacterController", gameObject().name(), "move", d)) return touched_;
  Transform& t = transform();
  if (!slotId_) {
    // Not in a physics world (disabled): nothing to collide with.
    t.translate(d);
    grounded_ = false;
    touched_ = kNone;
    return touched_;
  }
  PhysicsWorld::Impl& w = *PhysicsWorld::of(scene()).impl_;
  // Pending changes are applied before the slot and its Bullet object are looked up, so the
  // pointers below belong to the current state.
  w.flush();
  ColliderSlot& slot = *w.slotOf(*this);
  btCollisionObject* self = slot.object.get();
  GameObject& owner = gameObject();

  Vec3 scale = t.lossyScale();
  Vec3 as{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  // The floors keep the capsule valid under tiny scales: at least 1 mm of radius and no negative
  // cylinder part. Radius 0.5 and height 2 at scale (1, 2, 1) give r 0.5, h 4 and a cylinder of 3.
  float r = std::max(radius_ * std::max(as.x, as.z), 1e-3f);
  float h = std::max(height_ * as.y, 2.0f * r);
  btCapsuleShape capsule(r, h - 2.0f * r);
  Vec3 offset = t.rotation() * Vec3::scale(scale, center_);
  const Vec3 start = t.position() + offset;
  const float skin = skinWidth_;
  const float cosLimit = std::cos(slopeLimit_ * kDegToRad);
  // Compares cosines: at a limit of 45 degrees the normal's y must reach about 0.707. The small
  // tolerance keeps a slope exactly at the limit walkable despite rounding.
  auto walkable = [&](const Vec3& n) { return n.y >= cosLimit - 1e-4f; };

  auto sweep = [&](const Vec3& from, const Vec3& to, SweepHit& hit) {
    if ((to - from).sqrLength() < 1e-14f) return false;
    SweepCallback cb(w, self, owner);
    w.world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), toBt(from)),
                            btTransform(btQuaternion::getIdentity(), toBt(to)), cb, 0);
    if (!cb.hit) return false;
    hit = cb.result;
    if (Vec3::dot(hit.normal, to - from) > 0) hit.normal = -hit.normal;  // facing the mover
    return true;
  };

  // Out of anything it was pushed into since the last move.
  Vec3 pos = start;
  // Each round cures only the deepest overlap, which may uncover another, hence up to four. The
  // Bullet object itself is moved because contactTest() reads its transform, and the extra
  // millimetre keeps the next round from finding the same contact.
  for (int i = 0; i < 4 && self; ++i) {
    self->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(pos)));
    PenetrationCallback cb(w, self, owner);
    w.world.contactTest(self, cb);
    if (cb.deepest <= 1e-4f) break;
    pos += cb.push + cb.push.normalized() * 1e-3f;
  }

  // Slides `motion` along what it meets; walls (or everything, when
  // `wallsOnly`) push back only sideways.
  auto slide = [&](Vec3& p, Vec3 motion, bool wallsOnly, int& flags) {
    const Vec3 wanted = motion;
    for (int i = 0; i < 4 && motion.sqrLength() > 1e-12f; ++i) {
      SweepHit hit;
      if (!sweep(p, p + motion, hit)) {
        p += motion;
        return;
      }
      float len = motion.length();
      Vec3 dir = motion / len;
      // Stops one skin short of the contact: 1 m of motion hit at fraction 0.5 with skin 0.02
      // travels 0.48. A hit closer than the skin gives no travel, never a step back.
      float travel = std::max(0.0f, hit.fraction * len - skin);
      p += dir * travel;
      flags |= kSides;
      Vec3 n = hit.normal;
      if (wallsOnly || !walkable(n)) {
        // Flattening the normal keeps a steep face from turning sideways motion into a climb. A
        // purely vertical normal leaves nothing to slide along, so the motion ends.
        n.y = 0;
        n = n.normalized();
        if (n.sqrLength() == 0.0f) return;
      }
      Vec3 rest = motion - dir * travel;
      rest -= n * Vec3::dot(rest, n);
      // In a corner the second wall can turn the rest against the wanted direction; stopping there
      // avoids bouncing between the two.
      if (Vec3::dot(rest, wanted) <= 0.0f) return;
      motion = rest;
    }
  };

  struct Outcome {
    Vec3 pos;
    int flags = kNone;
    bool grounded = false;
    bool steepAfterStep = false;
  };
  // Taken before any lift, so step heights are measured from where the feet began.
  const float footStart = pos.y - 0.5f * h;
  // The capsule meets the edge of a step with its rounded bottom, at a slant;
  // the surface just past the contact tells a step's top from a slope.
  auto surfaceWalkable = [&](const SweepHit& hit) {
    Vec3 outward{hit.point.x - pos.x, 0, hit.point.z - pos.z};
    outward = outward.normalized();
    // Starts 2 cm beyond the contact and 5 cm above it; the 15 cm ray therefore reaches 10 cm
    // below the contact height.
    Vec3 from = hit.point + outward * 0.02f + Vec3{0, 0.05f, 0};
    for (const RaycastHit& rh : w.owner.raycastAll(from, Vec3::down(), 0.15f, Layers::kAll, QueryTriggers::Ignore))
      if (!rh.collider->gameObject().transform().isChildOf(owner)) return walkable(rh.normal);
    return false;
  };
  // Down by `drop` onto what is below, looking a little further so that
  // standing ground is found even when the move barely goes down.
  auto settle = [&](Vec3& p, float drop, bool stepped, Outcome& o) {
    float probe = drop + 2.0f * skin;
    SweepHit hit;
    if (!sweep(p, p - Vec3{0, probe, 0}, hit)) {
      p.y -= drop;
      return;
    }
    // The longer probe only finds ground; the clamp keeps the descent within `drop`. With drop 0
    // and skin 0.02 the probe is 0.04, so ground 0.02 away gives no travel yet still counts as
    // standing.
    float travel = std::clamp(hit.fraction * probe - skin, 0.0f, drop);
    p.y -= travel;
    bool onStep = hit.point.y - footStart <= stepOffset_ + 1e-3f && surfaceWalkable(hit);
    if (walkable(hit.normal) || onStep) {
      o.grounded = true;
      o.flags |= kBelow;
    } else if (stepped) {
      o.steepAfterStep = true;  // the step led onto ground too steep to stand on
    } else {
      o.flags |= kSides;
      // What is left of the fall loses its part into the slope, so the capsule slips down the face
      // instead of hanging on it.
      Vec3 rest{0, -(drop - travel), 0};
      rest -= hit.normal * Vec3::dot(rest, hit.normal);
      slide(p, rest, false, o.flags);
    }
  };
  const Vec3 horizontal{d.x, 0, d.z};
  auto attempt = [&](float stepUp) {
    Outcome o;
    Vec3 p = pos;
    float up = std::max(d.y, 0.0f), down = std::max(-d.y, 0.0f);
    SweepHit hit;
    if (up > 0) {
      if (sweep(p, p + Vec3{0, up, 0}, hit)) {
        p.y += std::max(0.0f, hit.fraction * up - skin);
        o.flags |= kAbove;
      } else {
        p.y += up;
      }
    }
    float lifted = 0;
    if (stepUp > 0) {
      // A low ceiling shortens the lift but sets no kAbove, since the lift is a trial and not
      // motion the caller asked for.
      lifted = sweep(p, p + Vec3{0, stepUp, 0}, hit) ? std::max(0.0f, hit.fraction * stepUp - skin) : stepUp;
      p.y += lifted;
    }
    slide(p, horizontal, lifted > 0, o.flags);
    // The lift is added to the drop so it is undone on level ground: lifted 0.3 with 0.05 of
    // downward motion settles by up to 0.35.
    settle(p, lifted + down, lifted > 0, o);
    o.pos = p;
    return o;
  };

  bool moving = horizontal.sqrLength() > 1e-12f;
  Outcome result = attempt(moving ? std::min(stepOffset_, h) : 0.0f);
  // Without the lift the steep ground is met as a wall, so step climbing cannot carry the capsule
  // up a slope beyond the limit.
  if (result.steepAfterStep) result = attempt(0.0f);

  t.setPosition(result.pos - offset);
  if (slot.object && slot.inWorld) w.placeStandalone(slot);
  grounded_ = result.grounded;
  touched_ = result.flags;
  return touched_;
}

}  // namespace bw
