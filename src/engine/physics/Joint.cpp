/*
 * Carries joint settings from game code to the constraint held in the scene's PhysicsWorld.
 * Enabling a joint adds it to the world and disabling removes it; setters check their input, store
 * it and call changed(), which reaches the world while the joint has a slot. Edits to the
 * connected body, anchor or axes also ask for re-anchoring, while limits, break force and the
 * collision switch keep the existing anchoring. The constraint can be absent even with a slot, so
 * readers go through isConnected() first.
 */
#include "engine/physics/Joint.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(Joint, Component,
           property("connected_body", &Joint::connectedBodyRef, &Joint::setConnectedBodyRef),
           property("anchor", &Joint::anchor, &Joint::setAnchor),
           property("axis", &Joint::axis, &Joint::setAxis),
           property("enable_collision", &Joint::enableCollision, &Joint::setEnableCollision),
           property("break_force", &Joint::breakForce, &Joint::setBreakForce))
BW_REFLECT(FixedJoint, Joint)
BW_REFLECT(HingeJoint, Joint,
           property("use_limits", &HingeJoint::useLimits, &HingeJoint::setUseLimits),
           property("min_angle", &HingeJoint::minAngle, &HingeJoint::setMinAngle),
           property("max_angle", &HingeJoint::maxAngle, &HingeJoint::setMaxAngle))
BW_REFLECT(CharacterJoint, Joint,
           property("swing_axis", &CharacterJoint::swingAxis, &CharacterJoint::setSwingAxis),
           property("low_twist_limit", &CharacterJoint::lowTwistLimit, &CharacterJoint::setLowTwist),
           property("high_twist_limit", &CharacterJoint::highTwistLimit, &CharacterJoint::setHighTwist),
           property("swing1_limit", &CharacterJoint::swing1Limit, &CharacterJoint::setSwing1),
           property("swing2_limit", &CharacterJoint::swing2Limit, &CharacterJoint::setSwing2))

namespace {
// Returns true when the caller must give up. The caller does the finiteness test, so one helper
// serves vectors and pairs of floats alike.
bool refused(const Joint& j, const char* what, bool finite) {
  if (finite) return false;
  logNonFinite(refusalSubject("joint", j.gameObject().name()), what);
  return true;
}
}  // namespace

Joint::~Joint() = default;

void Joint::onEnable() { PhysicsWorld::of(scene()).impl_->addJoint(*this); }

void Joint::onDisable() {
  if (slotId_) PhysicsWorld::of(scene()).impl_->removeJoint(*this);
}

void Joint::changed(bool reanchor) {
  // Without a slot there is no constraint to make again; the setting waits in the members.
  if (slotId_) PhysicsWorld::of(scene()).impl_->jointChanged(*this, reanchor);
}

Rigidbody* Joint::body() const { return gameObject().getComponent<Rigidbody>(); }

physics_detail::JointSlot* Joint::slot() const {
  return slotId_ ? PhysicsWorld::of(scene()).impl_->slotOf(*this) : nullptr;
}

bool Joint::isConnected() const {
  physics_detail::JointSlot* s = slot();
  // A slot alone is not enough: the joint may be registered while its constraint has not been
  // made.
  return s && s->constraint;
}

void Joint::setConnectedBody(Rigidbody* b) {
  // Setting the body it already holds keeps the anchoring it has.
  if (connectedBody_.get() == b) return;
  connectedBody_.reset(b);
  changed(true);
}

void Joint::setAnchor(const Vec3& a) {
  if (refused(*this, "anchor", a.isFinite())) return;
  anchor_ = a;
  // There is no equality test here, so setting the same anchor again still re-anchors at the
  // current poses.
  changed(true);
}

void Joint::setAxis(const Vec3& a) {
  if (refused(*this, "axis", a.isFinite())) return;
  // This is a squared length, so axes shorter than 1e-6 are refused: they give no usable
  // direction. Longer ones are stored as given, not normalised.
  if (a.sqrLength() < 1e-12f) {
    Log::warning("joint on \"" + gameObject().name() + "\": zero axis refused");
    return;
  }
  axis_ = a;
  changed(true);
}

void Joint::setEnableCollision(bool on) {
  if (on == enableCollision_) return;
  enableCollision_ = on;
  changed();
}

void Joint::setBreakForce(float newtons) {
  // NaN needs its own test because it compares false with everything and would slip past the <= 0
  // check. Zero is refused as well.
  if (std::isnan(newtons) || newtons <= 0.0f) {
    Log::warning("joint on \"" + gameObject().name() + "\": break force " + std::to_string(newtons) + " refused");
    return;
  }
  // Infinity reads as "never breaks".
  breakForce_ = std::isfinite(newtons) ? newtons : kUnbreakable;
  changed();
}

void HingeJoint::setUseLimits(bool on) {
  if (on == useLimits_) return;
  useLimits_ = on;
  changed();
}

void HingeJoint::setLimits(float lo, float hi) {
  if (refused(*this, "limit", std::isfinite(lo) && std::isfinite(hi))) return;
  // Swapping comes before clamping, so (200, -30) becomes -30 to 180.
  if (lo > hi) std::swap(lo, hi);
  minAngle_ = std::clamp(lo, -180.0f, 180.0f);
  maxAngle_ = std::clamp(hi, -180.0f, 180.0f);
  changed();
}

float HingeJoint::angle() const {
  // This check must come first: it guards both the slot and the constraint dereferenced below. An
  // unconnected hinge reads as 0.
  if (!isConnected()) return 0.0f;
  // The unchecked cast relies on the world building a btHingeConstraint for Kind::Hinge; change
  // the two together.
  auto* h = static_cast<btHingeConstraint*>(slot()->constraint.get());
  return h->getHingeAngle() * kRadToDeg;
}

void CharacterJoint::setSwingAxis(const Vec3& a) {
  if (refused(*this, "swing axis", a.isFinite())) return;
  if (a.sqrLength() < 1e-12f) {
    Log::warning("joint on \"" + gameObject().name() + "\": zero swing axis refused");
    return;
  }
  swingAxis_ = a;
  // The swing axis is part of the joint's frame, not a limit, hence the re-anchoring.
  changed(true);
}

void CharacterJoint::setTwistLimits(float lo, float hi) {
  if (refused(*this, "twist limit", std::isfinite(lo) && std::isfinite(hi))) return;
  if (lo > hi) std::swap(lo, hi);
  // Twist ends keep their signs because the range may be lopsided, such as the default -20 to 70.
  lowTwist_ = std::clamp(lo, -180.0f, 180.0f);
  highTwist_ = std::clamp(hi, -180.0f, 180.0f);
  changed();
}

void CharacterJoint::setSwingLimits(float s1, float s2) {
  if (refused(*this, "swing limit", std::isfinite(s1) && std::isfinite(s2))) return;
  // Swing is a single size per axis, so the sign is dropped: -50 becomes 50, and 200 becomes 180.
  swing1_ = std::clamp(std::fabs(s1), 0.0f, 180.0f);
  swing2_ = std::clamp(std::fabs(s2), 0.0f, 180.0f);
  changed();
}

}  // namespace bw
