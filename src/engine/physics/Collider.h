#pragma once
// Base of every collision shape on a scene object. A collider belongs to the
// nearest enabled rigid body on its own object or above it (it becomes part
// of that body's compound shape); with no rigid body above it, it is static.
// Sizes are in the object's local units: they scale with its lossy scale.
//
// A trigger collider takes no part in collisions; it reports
// onTriggerEnter/Stay/Exit to the components of both objects when it touches
// a rigid body's collider (or a body's trigger touches anything). A body whose
// colliders are all triggers passes through everything.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/SlotPool.h"
#include "engine/scene/Component.h"

namespace bw {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderSlot;
}

// An axis-aligned box in world space, metres.
struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

class Collider : public Component {
  BW_COMPONENT(Collider)
 public:
  // What a collider describes, in its object's local frame before scaling.
  struct Shape {
    enum Kind { Box, Sphere, Capsule, ConvexHull, TriangleMesh, Cylinder } kind = Box;
    Vec3 center;                               // local offset, metres
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};        // Box
    float radius = 0.5f;                       // Sphere, Capsule, Cylinder
    float height = 2.0f;                       // Capsule: overall, caps included; Cylinder: end to end
    int axis = 1;                              // Capsule, Cylinder: 0 x, 1 y, 2 z
    const std::vector<Vec3>* points = nullptr;   // ConvexHull, TriangleMesh (owned by the collider)
    const std::vector<int>* triangles = nullptr; // TriangleMesh: three indices a triangle

    // A capsule never shorter than its two caps.
    static Shape capsule(const Vec3& center, float radius, float height, int axis) {
      Shape s;
      s.kind = Capsule;
      s.center = center;
      s.radius = radius;
      s.height = height > 2.0f * radius ? height : 2.0f * radius;
      s.axis = axis;
      return s;
    }
  };

  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  // Switchable at run time; contacts and trigger pairs follow at the next step.
  void setTrigger(bool trigger);

  // A trigger touched only by the colliders of objects with this tag (or of
  // bodies whose object has it); empty: by every collider. The others never
  // pair with it, so a large volume among many props costs nothing. Read as
  // pairs form: set it before the collider is enabled.
  std::string trigger_tag;

  // The rigid body this collider belongs to, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // World-space bounds of the shape at the object's current pose.
  Bounds bounds() const;

  virtual Shape shape() const = 0;

 protected:
  // Subclasses call this when their shape parameters change.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  friend class CharacterController;
  void onEnable() final;
  void onDisable() final;
  // Its record in the scene's PhysicsWorld, null while not registered.
  physics_detail::ColliderSlot* slot() const;

  bool isTrigger_ = false;
  physics_detail::SlotId slotId_;  // in the scene's PhysicsWorld while registered
};

// Shared by the primitive shapes: a local offset of the shape's centre.
class PrimitiveCollider : public Collider {
  BW_COMPONENT(PrimitiveCollider)
 public:
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);

 protected:
  Vec3 center_;
};

}  // namespace bw
