// Bullet shapes for colliders, built at a scale.
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"

namespace bw {

using namespace physics_detail;

// Builds the Bullet shape for a collider slot, with the scale baked into its sizes or points, and
// records volume and centroid beside it. Nothing is done when the slot is clean and the scale
// unchanged. Mirrored scales count by their size alone. The result is put together in out and
// moved into the slot at the end, together with the scale it was built for, which is what the next
// call compares against.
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
        // false puts off the bounding box, which recalcLocalAabb works out once after the last
        // point.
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
    // Bullet grows a hull by its margin all round: Bullet's 4 cm would lift a
    // prop visibly off the ground.
    hull->setMargin(kHullMargin);
    hull->recalcLocalAabb();
    Vec3 size = hi - lo;
    // The bounding box stands in for the hull: points from (0, 0, 0) to (2, 1, 4) give volume 8
    // and centroid (1, 0.5, 2). A flat hull still gets a little thickness.
    out.volume = std::max(size.x, kMin) * std::max(size.y, kMin) * std::max(size.z, kMin);
    out.centroid = toBt((lo + hi) * 0.5f);
    out.shape = std::move(hull);
  };
  switch (d.kind) {
    case Collider::Shape::Box: {
      Vec3 he = Vec3::scale(absVec(d.halfExtents), scale);
      // A flat box keeps a tiny thickness instead of none.
      he = Vec3::max(he, {kMin, kMin, kMin});
      out.shape = std::make_unique<btBoxShape>(toBt(he));
      out.centredPrimitive = true;
      out.volume = 8.0f * he.x * he.y * he.z;
      break;
    }
    case Collider::Shape::Sphere: {
      // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 3, 2) becomes
      // 1.5.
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
      // The height includes both caps. Radius 0.5 and height 2 leave a cylinder of 1; a height of
      // 0.6 is raised to 1, which leaves 0 and makes a sphere.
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
      // Bullet's triangle mesh shape is meant for things that do not move, so a body gets the
      // hull.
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
      // Leftover indices are ignored: seven of them make two triangles.
      for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        int a = tris[i], b = tris[i + 1], c = tris[i + 2];
        // One index out of range drops the whole triangle, as Bullet would read outside the vertex
        // array.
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
      // Bullet keeps pointers into these vectors and copies nothing, so they travel with the
      // shape. Moving out into the slot hands over their storage without relocating it; resizing
      // them later would leave the shape with stale pointers.
      out.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(out.meshIndices.size() / 3), out.meshIndices.data(), 3 * static_cast<int>(sizeof(int)), n,
          out.meshVertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
      out.shape = std::make_unique<btBvhTriangleMeshShape>(out.meshArray.get(), true);
      // A surface of triangles is not treated as solid, so it has no volume to count.
      out.volume = 0;
      break;
    }
  }
  s.built = std::move(out);
  s.builtScale = scale;
  s.shapeDirty = false;
}

}  // namespace bw
