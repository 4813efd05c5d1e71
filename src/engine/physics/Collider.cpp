/*
 * Feeds collision shapes to the scene's PhysicsWorld and measures their world-space extent.
 * Enabling a collider registers it and disabling removes it. In between, slotId_ is set, and
 * setters reach the world through shapeChanged(); without a slot they only store the value.
 * bounds() needs no registration, since it works from shape() and the object's transform alone.
 */
#include "engine/physics/Collider.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(Collider, Component, property("is_trigger", &Collider::isTrigger, &Collider::setTrigger),
           field("trigger_tag", &Collider::trigger_tag))
BW_REFLECT(PrimitiveCollider, Collider, property("center", &PrimitiveCollider::center, &PrimitiveCollider::setCenter))

Collider::~Collider() = default;

void Collider::onEnable() { PhysicsWorld::of(scene()).impl_->addCollider(*this); }

void Collider::onDisable() {
  // The disable hook can run on a collider that holds no slot, and then there is nothing to
  // remove.
  if (slotId_) PhysicsWorld::of(scene()).impl_->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  shapeChanged();
}

void Collider::shapeChanged() {
  if (slotId_) PhysicsWorld::of(scene()).impl_->colliderChanged(*this);
}

physics_detail::ColliderSlot* Collider::slot() const {
  return slotId_ ? PhysicsWorld::of(scene()).impl_->slotOf(*this) : nullptr;
}

Rigidbody* Collider::attachedRigidbody() const {
  // While registered, the world's own record decides: a slot without an owner means a static
  // collider, and the hierarchy is not searched.
  if (physics_detail::ColliderSlot* s = slot()) return s->owner ? s->owner->rb : nullptr;
  if (dynamic_cast<const CharacterController*>(this)) return nullptr;
  // Unregistered, the owner is searched for from this object upwards, so the nearest body wins.
  // Destroyed or inactive bodies are passed over and the search goes on above them.
  for (const GameObject* o = &gameObject(); o; o = o->transform().parent())
    for (auto& c : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->isDestroyed() && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const {
  const Transform& t = transform();
  Vec3 scale = t.lossyScale();
  // Sizes take the magnitude of the scale, so a mirrored object keeps positive extents. The centre
  // below uses the signed scale, because mirroring really moves the offset to the other side.
  Vec3 as{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  Quat rot = t.rotation();
  Shape d = shape();
  Vec3 centre = t.position() + rot * Vec3::scale(scale, d.center);
  Bounds b{centre, centre};
  auto grow = [&b](const Vec3& p) {
    b.min = Vec3::min(b.min, p);
    b.max = Vec3::max(b.max, p);
  };
  switch (d.kind) {
    case Shape::Box: {
      Vec3 he = Vec3::scale(d.halfExtents, as);
      // The three bits of i pick the sign on each axis, giving all eight corners: i = 5 is +x, -y,
      // +z.
      for (int i = 0; i < 8; ++i)
        grow(centre + rot * Vec3{i & 1 ? he.x : -he.x, i & 2 ? he.y : -he.y, i & 4 ? he.z : -he.z});
      break;
    }
    case Shape::Sphere: {
      // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale
      // (1, 2, 3) gives 1.5.
      float r = std::fabs(d.radius) * std::max({as.x, as.y, as.z});
      grow(centre - Vec3{r, r, r});
      grow(centre + Vec3{r, r, r});
      break;
    }
    case Shape::Capsule: {
      int a = std::clamp(d.axis, 0, 2);
      float r = std::fabs(d.radius) * std::max(as[(a + 1) % 3], as[(a + 2) % 3]);
      // Half the distance between the cap centres. Radius 0.5 and height 2 along y at scale (2, 1,
      // 1) give r = 1 and half = 0, a plain sphere; without the floor a wider scale would turn it
      // negative.
      float half = std::max(std::fabs(d.height) * as[a] * 0.5f - r, 0.0f);
      Vec3 axis{};
      axis[a] = 1.0f;
      // A character controller stands upright whatever its object's rotation.
      Vec3 dir = (dynamic_cast<const CharacterController*>(this) ? axis : rot * axis) * half;
      for (const Vec3& end : {centre + dir, centre - dir}) {
        grow(end - Vec3{r, r, r});
        grow(end + Vec3{r, r, r});
      }
      break;
    }
    case Shape::Cylinder: {
      int a = std::clamp(d.axis, 0, 2);
      float r = std::fabs(d.radius) * std::max(as[(a + 1) % 3], as[(a + 2) % 3]);
      float half = std::fabs(d.height) * as[a] * 0.5f;
      Vec3 local{};
      local[a] = 1.0f;
      Vec3 u = rot * local;
      // Along world axis i the cylinder reaches |u_i| half + r sqrt(1 - u_i²):
      // the end discs lean by their tilt.
      for (int i = 0; i < 3; ++i) {
        // Rounding can push u[i] squared just past 1, and the floor keeps the square root from
        // returning NaN.
        float across = std::sqrt(std::max(0.0f, 1.0f - u[i] * u[i]));
        float e = std::fabs(u[i]) * half + r * across;
        b.min[i] = centre[i] - e;
        b.max[i] = centre[i] + e;
      }
      break;
    }
    case Shape::ConvexHull:
    case Shape::TriangleMesh: {
      bool first = true;
      if (d.points)
        for (const Vec3& p : *d.points) {
          Vec3 w = t.position() + rot * Vec3::scale(scale, p);
          // The first point replaces the starting box, since the centre need not lie within the
          // points. With no points the result stays a zero-size box at the centre.
          if (first) b = Bounds{w, w};
          first = false;
          grow(w);
        }
      break;
    }
  }
  return b;
}

void PrimitiveCollider::setCenter(const Vec3& c) {
  // The check comes before the comparison and the store, so NaN or infinity never reaches center_.
  if (refuseNonFiniteOn("collider", gameObject().name(), "center", c)) return;
  if (c == center_) return;
  center_ = c;
  shapeChanged();
}

}  // namespace bw
