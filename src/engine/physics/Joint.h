#pragma once
// Base of the joints. A joint sits on an object with a rigid body and ties
// that body to `connectedBody`, or to the world when there is none (a
// connected body destroyed since counts as none). The two are held in the
// pose they have when the joint is first made or its connected body is set.
// `anchor` and `axis` are in the joint object's local frame; `connectedAnchor`
// is the matching point on the other side (the connected object's local
// point, or a world point when tied to the world).
#include <limits>

#include "engine/math/Math.h"
#include "engine/physics/SlotPool.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace bw {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct JointSlot;
}

class Joint : public Component {
  BW_COMPONENT(Joint)
 public:
  ~Joint() override;

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  // Re-anchors the joint at the bodies' current poses.
  void setConnectedBody(Rigidbody* body);
  // The rigid body on the joint's own object (null if it has none).
  Rigidbody* body() const;

  // Local point (metres before scale) the joint pivots about; default origin.
  const Vec3& anchor() const { return anchor_; }
  void setAnchor(const Vec3& a);
  // The point on the other side the anchor is held to: the connected
  // object's local point (metres before scale), or a world point when tied
  // to the world. Until set, it is taken from the pose at anchoring (the
  // point where the anchor then is) and reads as that once anchored.
  const Vec3& connectedAnchor() const { return connectedAnchor_; }
  void setConnectedAnchor(const Vec3& p);
  // Whether the connected anchor is taken from the pose at anchoring.
  bool autoConnectedAnchor() const { return autoConnectedAnchor_; }
  void setAutoConnectedAnchor(bool on);
  // The anchor and the connected anchor in world space now (metres).
  Vec3 worldAnchor() const;
  Vec3 connectedWorldAnchor() const;
  // Local direction of the hinge or twist axis; default x.
  const Vec3& axis() const { return axis_; }
  void setAxis(const Vec3& a);
  // Whether the two bodies still collide with each other (default no).
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool on);
  // Newtons; the joint breaks (its component is destroyed) above it.
  // The default never breaks. A joint that cannot be held (its two points
  // pulled far apart for a while: the bodies wedged, pinned elsewhere)
  // breaks too, rather than fling its bodies.
  float breakForce() const { return breakForce_; }
  void setBreakForce(float newtons);
  static constexpr float kUnbreakable = std::numeric_limits<float>::max();

  // Made in the physics world (both bodies present).
  bool isConnected() const;
  // How far the joint's two points are apart beyond what it allows (a rope
  // past its length, a slider off its line), metres; 0 while not connected.
  float separation() const;
  // Raised when the joint breaks, before its component is destroyed (at the
  // end of that physics step).
  Event<> broke;

 protected:
  enum class Kind { Fixed, Hinge, Cone, Ball, Slider, Rope, Spring };
  virtual Kind kind() const = 0;
  // Tells the world to make the constraint again (limits changed...).
  void changed(bool reanchor = false);
  // Tells the world a motor, limit or length changed: applied to the
  // constraint as it stands (no rebuild, no re-anchoring).
  void settingsChanged();
  // Its record in the scene's PhysicsWorld, null while not enabled.
  physics_detail::JointSlot* slot() const;

 private:
  friend class PhysicsWorld;
  void onEnable() final;
  void onDisable() final;
  Ref<Rigidbody> connectedBodyRef() const { return connectedBody_; }
  void setConnectedBodyRef(const Ref<Rigidbody>& body) { setConnectedBody(body.get()); }
  // As read from scene files and clones: the value alone (the flag is its own property).
  void setConnectedAnchorValue(const Vec3& p);

  Ref<Rigidbody> connectedBody_;
  Vec3 anchor_;
  Vec3 connectedAnchor_;
  bool autoConnectedAnchor_ = true;
  Vec3 axis_{1, 0, 0};
  bool enableCollision_ = false;
  float breakForce_ = kUnbreakable;
  physics_detail::SlotId slotId_;  // in the scene's PhysicsWorld while enabled
};

}  // namespace bw
