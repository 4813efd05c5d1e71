// Ray casts and overlaps of PhysicsWorld.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace bw {

using namespace physics_detail;

namespace {

// Answers ray casts and sphere overlaps from the Bullet world. A query refuses bad input, flushes
// pending changes so that Bullet matches the scene, then hands a collector to Bullet. The
// collectors filter twice: needsCollision drops whole objects cheaply, and addSingleResult maps a
// hit to its collider and checks layer and trigger there, since one body can carry several
// colliders. For rays, worldFrameOf and insideShape also drop convex shapes that contain the
// starting point.
constexpr float kLongestRay = 100000.0f;  // metres; longer rays lose Bullet's precision

bool validQuery(const Vec3& a, const Vec3& b, float length, const char* what) {
  // An infinite length passes here: the ray casts clamp it, and overlapSphere refuses it itself.
  if (a.isFinite() && b.isFinite() && !std::isnan(length)) return true;
  logNonFinite(what, "input");
  return false;
}

// Whether `point` lies strictly inside a convex shape placed at `frame`.
bool insideShape(const btCollisionShape* shape, const btTransform& frame, const btVector3& point) {
  if (!shape || !shape->isConvex()) return false;  // triangle meshes: only their faces count
  btVector3 p = frame.invXform(point);
  // Holds the test a hair inside the surface, so a ray that starts on a face does not count as
  // inside.
  constexpr btScalar kEps = 1e-5f;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 he = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      return std::fabs(p.x()) < he.x() - kEps && std::fabs(p.y()) < he.y() - kEps && std::fabs(p.z()) < he.z() - kEps;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
      return p.length2() < (r - kEps) * (r - kEps);
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(shape);
      int up = c->getUpAxis();
      btScalar half = c->getHalfHeight();
      btVector3 q = p;
      // Takes away the nearest point of the core segment, leaving the offset from it: with half 1,
      // a point at 1.3 leaves 0.3 along the axis.
      q[up] -= std::clamp(p[up], -half, half);
      btScalar r = c->getRadius();
      return q.length2() < (r - kEps) * (r - kEps);
    }
    case CYLINDER_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCylinderShape*>(shape);
      int up = c->getUpAxis();
      btVector3 he = c->getHalfExtentsWithMargin();
      btScalar r = he[(up + 1) % 3];
      btScalar across2 = p.length2() - p[up] * p[up];
      return std::fabs(p[up]) < he[up] - kEps && across2 < (r - kEps) * (r - kEps);
    }
    default: {
      btGjkEpaSolver2::sResults res;
      // Other convex shapes, such as hulls, go to Bullet's general solver, which takes the world
      // point and frame rather than p and gives a negative distance inside.
      return btGjkEpaSolver2::SignedDistance(point, 0, static_cast<const btConvexShape*>(shape), frame, res) < -kEps;
    }
  }
}

}  // namespace

// Finds the placed shape behind a hit. The child index matters just for a solid body built as a
// compound; other objects use their own shape and ignore it. The outputs count only when this
// returns true.
bool PhysicsWorld::Impl::worldFrameOf(const btCollisionObject* obj, int childIndex, btTransform& frame,
                                      const btCollisionShape*& shape) const {
  auto* p = static_cast<const Proxy*>(obj->getUserPointer());
  if (!p) return false;
  frame = obj->getWorldTransform();
  shape = obj->getCollisionShape();
  if (p->kind == Proxy::BodySolid && !p->body->direct) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return false;
    frame = frame * compound->getChildTransform(childIndex);
    shape = compound->getChildShape(childIndex);
  }
  return true;
}

namespace {

// Serves both ray casts. For the nearest hit it shortens the ray at each accepted hit; with all
// set it leaves the fraction alone, so Bullet keeps reporting what lies farther.
struct RayCollector : btCollisionWorld::RayResultCallback {
  const PhysicsWorld::Impl& world;
  btVector3 from, to;
  uint32_t mask;
  bool ignoreTriggers;
  bool all;
  float length;
  std::vector<RaycastHit> hits;
  std::unordered_map<Collider*, size_t> index;  // all: each collider once, nearest

  RayCollector(const PhysicsWorld::Impl& w, const btVector3& f, const btVector3& t, uint32_t m, bool noTriggers,
               bool everyHit, float len)
      : world(w), from(f), to(t), mask(m), ignoreTriggers(noTriggers), all(everyHit), length(len) {
    // Hits on the back of a mesh triangle are dropped, which relies on the winding buildShape
    // gives its triangles.
    m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
  }

  // Replaces Bullet's own group and mask test. Layers wait for addSingleResult, because the
  // colliders of one body may be on different layers.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    auto* p = static_cast<const Proxy*>(obj->getUserPointer());
    if (!p) return false;
    if (ignoreTriggers && (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
    if (p->kind == Proxy::BodySolid && p->body->solids.empty()) return false;
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = world.colliderOf(r.m_collisionObject, child);
    // Returning the unchanged fraction rejects a hit without shortening the ray, so what lies
    // behind can still be found.
    if (!c) return m_closestHitFraction;
    int layer = c->gameObject().layer();
    if (layer == Layers::kUI || !(mask & Layers::mask(layer))) return m_closestHitFraction;
    if (ignoreTriggers && c->isTrigger()) return m_closestHitFraction;
    btTransform frame;
    const btCollisionShape* shape = nullptr;
    if (world.worldFrameOf(r.m_collisionObject, child, frame, shape) && insideShape(shape, frame, from))
      return m_closestHitFraction;  // a ray does not see what it starts inside
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit hit;
    hit.collider = c;
    hit.rigidbody = c->attachedRigidbody();
    // A hit on a body reports the body's object, which need not be the one that holds the
    // collider.
    hit.gameObject = hit.rigidbody ? &hit.rigidbody->gameObject() : &c->gameObject();
    hit.point = fromBt(from.lerp(to, r.m_hitFraction));
    hit.normal = fromBt(n.safeNormalize());
    // The fraction runs from 0 to 1 along the ray: 0.25 of a 20 metre ray is 5.
    hit.distance = r.m_hitFraction * length;
    if (all) {
      // A mesh can report several triangles. index maps the collider to its place in hits, so a
      // hit at 3 replaces one at 5, and one at 7 is dropped.
      auto [it, fresh] = index.try_emplace(c, hits.size());
      if (fresh)
        hits.push_back(hit);
      else if (hit.distance < hits[it->second].distance)
        hits[it->second] = hit;
      m_collisionObject = r.m_collisionObject;
      return m_closestHitFraction;
    }
    if (hits.empty())
      hits.push_back(hit);
    else
      hits[0] = hit;
    // Bullet passes over hits beyond this fraction, so a later accepted one is nearer and may
    // overwrite hits[0].
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    return r.m_hitFraction;
  }
};

}  // namespace

// The direction may have any length, as it is normalised here. A zero direction, or a distance of
// zero or less, gives no hit before the world is touched.
std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) {
  if (!validQuery(origin, direction, maxDistance, "ray cast")) return std::nullopt;
  Vec3 dir = direction.normalized();
  float length = std::min(maxDistance, kLongestRay);
  if (dir.sqrLength() == 0.0f || !(length > 0.0f)) return std::nullopt;
  impl_->flush();
  btVector3 from = physics_detail::toBt(origin), to = physics_detail::toBt(origin + dir * length);
  RayCollector cb(*impl_, from, to, layerMask, triggers == QueryTriggers::Ignore, false, length);
  impl_->world.rayTest(from, to, cb);
  if (cb.hits.empty()) return std::nullopt;
  return cb.hits[0];
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
  if (!validQuery(origin, direction, maxDistance, "ray cast")) return {};
  Vec3 dir = direction.normalized();
  float length = std::min(maxDistance, kLongestRay);
  if (dir.sqrLength() == 0.0f || !(length > 0.0f)) return {};
  impl_->flush();
  btVector3 from = physics_detail::toBt(origin), to = physics_detail::toBt(origin + dir * length);
  RayCollector cb(*impl_, from, to, layerMask, triggers == QueryTriggers::Ignore, true, length);
  impl_->world.rayTest(from, to, cb);
  // Bullet reports hits in no order of distance, so nearest first has to be made here.
  std::sort(cb.hits.begin(), cb.hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return std::move(cb.hits);
}

namespace {

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const PhysicsWorld::Impl& world;
  const btCollisionObject* probe;
  uint32_t mask;
  bool ignoreTriggers;
  std::vector<Collider*> found;
  std::unordered_set<Collider*> seen;

  OverlapCollector(const PhysicsWorld::Impl& w, const btCollisionObject* p, uint32_t m, bool noTriggers)
      : world(w), probe(p), mask(m), ignoreTriggers(noTriggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == probe) return false;
    auto* p = static_cast<const Proxy*>(obj->getUserPointer());
    if (!p) return false;
    if (ignoreTriggers && (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
    if (p->kind == Proxy::BodySolid && p->body->solids.empty()) return false;
    return true;
  }

  // Several contact points may belong to one collider; seen lets it into found once. A positive
  // distance means close but not touching, while exactly zero counts as overlap.
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    bool firstIsProbe = w0->getCollisionObject() == probe;
    const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
    // Bullet may hand over the probe as either side, so the index has to come from the other one.
    Collider* c = world.colliderOf(other, firstIsProbe ? index1 : index0);
    if (!c || seen.count(c)) return 0;
    if (!(mask & Layers::mask(c->gameObject().layer()))) return 0;
    if (ignoreTriggers && c->isTrigger()) return 0;
    seen.insert(c);
    found.push_back(c);
    return 0;
  }
};

}  // namespace

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& centre, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
  // The empty vector merely fills validQuery's second slot. NaN is logged there, infinity here.
  if (!validQuery(centre, Vec3{}, radius, "sphere overlap") || !std::isfinite(radius)) {
    if (std::isinf(radius)) Log::warning("sphere overlap: infinite radius refused");
    return {};
  }
  if (radius < 0.0f) {
    Log::warning("sphere overlap: negative radius " + std::to_string(radius) + " refused");
    return {};
  }
  impl_->flush();
  // A radius of zero becomes a tiny sphere, so it works as a test of a single point.
  btSphereShape sphere(std::max(radius, 1e-4f));
  // The probe is not added to the world. It points at the sphere, which has to outlive it.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::toBt(centre)));
  OverlapCollector cb(*impl_, &probe, layerMask, triggers == QueryTriggers::Ignore);
  impl_->world.contactTest(&probe, cb);
  return std::move(cb.found);
}

}  // namespace bw
