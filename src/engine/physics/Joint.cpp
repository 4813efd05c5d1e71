/*
 * Checks and stores joint settings, and reads live measurements back from the Bullet constraints
 * built for them. A setter stores its value first and then tells the PhysicsWorld in one of three
 * ways: changed(true) when the anchoring must be found again, plain changed() for other changes to
 * the joint, and settingsChanged() for values such as motors, springs and slider limits. These
 * calls do nothing while the joint has no slot. Measurements go through slot(), and fall back to
 * zero or to the anchor points when no constraint exists.
 */
#include "engine/physics/Joint.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/DistanceConstraint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/RopeJoint.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/SpringJoint.h"
#include "engine/scene/GameObject.h"

namespace bw {

// The connected_anchor property uses setConnectedAnchorValue, which leaves auto_connected_anchor
// alone. With setConnectedAnchor, merely writing the stored point back would switch the automatic
// anchor off.
BW_REFLECT(Joint, Component,
           property("connected_body", &Joint::connectedBodyRef, &Joint::setConnectedBodyRef),
           property("anchor", &Joint::anchor, &Joint::setAnchor),
           property("connected_anchor", &Joint::connectedAnchor, &Joint::setConnectedAnchorValue),
           property("auto_connected_anchor", &Joint::autoConnectedAnchor, &Joint::setAutoConnectedAnchor),
           property("axis", &Joint::axis, &Joint::setAxis),
           property("enable_collision", &Joint::enableCollision, &Joint::setEnableCollision),
           property("break_force", &Joint::breakForce, &Joint::setBreakForce), field("broke", &Joint::broke))
BW_REFLECT(FixedJoint, Joint)
BW_REFLECT(HingeJoint, Joint,
           property("use_limits", &HingeJoint::useLimits, &HingeJoint::setUseLimits),
           property("min_angle", &HingeJoint::minAngle, &HingeJoint::setMinAngle),
           property("max_angle", &HingeJoint::maxAngle, &HingeJoint::setMaxAngle),
           property("use_motor", &HingeJoint::useMotor, &HingeJoint::setUseMotor),
           property("motor_speed", &HingeJoint::motorSpeed, &HingeJoint::setMotorSpeed),
           property("motor_torque", &HingeJoint::motorTorque, &HingeJoint::setMotorTorque))
BW_REFLECT(BallJoint, Joint,
           property("use_limits", &BallJoint::useLimits, &BallJoint::setUseLimits),
           property("cone_angle", &BallJoint::coneAngle, &BallJoint::setConeAngle),
           property("twist_angle", &BallJoint::twistAngle, &BallJoint::setTwistAngle))
BW_REFLECT(SliderJoint, Joint,
           property("use_limits", &SliderJoint::useLimits, &SliderJoint::setUseLimits),
           property("min_position", &SliderJoint::minPosition, &SliderJoint::setMinPosition),
           property("max_position", &SliderJoint::maxPosition, &SliderJoint::setMaxPosition),
           property("use_motor", &SliderJoint::useMotor, &SliderJoint::setUseMotor),
           property("motor_speed", &SliderJoint::motorSpeed, &SliderJoint::setMotorSpeed),
           property("motor_force", &SliderJoint::motorForce, &SliderJoint::setMotorForce))
BW_REFLECT(RopeJoint, Joint, property("max_length", &RopeJoint::maxLength, &RopeJoint::setMaxLength))
BW_REFLECT(SpringJoint, Joint,
           property("stiffness", &SpringJoint::stiffness, &SpringJoint::setStiffness),
           property("damping", &SpringJoint::damping, &SpringJoint::setDamping),
           property("rest_length", &SpringJoint::restLength, &SpringJoint::setRestLength))
BW_REFLECT(CharacterJoint, Joint,
           property("swing_axis", &CharacterJoint::swingAxis, &CharacterJoint::setSwingAxis),
           property("low_twist_limit", &CharacterJoint::lowTwistLimit, &CharacterJoint::setLowTwist),
           property("high_twist_limit", &CharacterJoint::highTwistLimit, &CharacterJoint::setHighTwist),
           property("swing1_limit", &CharacterJoint::swing1Limit, &CharacterJoint::setSwing1),
           property("swing2_limit", &CharacterJoint::swing2Limit, &CharacterJoint::setSwing2))

namespace {
// True means the caller must drop the value. The caller passes in the result of its own finite
// check, so one helper serves floats, pairs and vectors.
bool refused(const Joint& j, const char* what, bool finite) {
  if (finite) return false;
  logNonFinite(refusalSubject("joint", j.gameObject().name()), what);
  return true;
}
// A setting that must be finite and not negative: refused with a log line otherwise.
bool refusedNegative(const Joint& j, const char* what, float v) {
  // The finite check goes first, so the sign test never sees NaN. Zero passes, which lets a motor
  // or spring be given no strength.
  if (refused(j, what, std::isfinite(v))) return true;
  if (v >= 0.0f) return false;
  Log::warning("joint on \"" + j.gameObject().name() + "\": " + what + " " + std::to_string(v) + " refused");
  return true;
}
}  // namespace

Joint::~Joint() = default;

void Joint::onEnable() { PhysicsWorld::of(scene()).impl_->addJoint(*this); }

void Joint::onDisable() {
  // Only a joint that holds a slot has anything to take out of the world.
  if (slotId_) PhysicsWorld::of(scene()).impl_->removeJoint(*this);
}

void Joint::changed(bool reanchor) {
  // The flag is passed straight on: true asks for the anchor frames to be worked out afresh from
  // the current poses.
  if (slotId_) PhysicsWorld::of(scene()).impl_->jointChanged(*this, reanchor);
}

void Joint::settingsChanged() {
  // The route for values that neither move the anchors nor go through jointChanged().
  if (slotId_) PhysicsWorld::of(scene()).impl_->jointSettingsChanged(*this);
}

Rigidbody* Joint::body() const { return gameObject().getComponent<Rigidbody>(); }

physics_detail::JointSlot* Joint::slot() const {
  return slotId_ ? PhysicsWorld::of(scene()).impl_->slotOf(*this) : nullptr;
}

// A slot alone is not enough: a joint can be registered and still have no constraint. Callers that
// cast the constraint rely on this test.
bool Joint::isConnected() const {
  physics_detail::JointSlot* s = slot();
  return s && s->constraint;
}

float Joint::separation() const {
  physics_detail::JointSlot* s = slot();
  // Zero while unregistered, so zero alone does not prove that the joint holds.
  return s ? PhysicsWorld::of(scene()).impl_->jointSeparation(*s) : 0.0f;
}

void Joint::setConnectedBody(Rigidbody* b) {
  // Setting the body it already holds keeps the anchoring it has.
  if (connectedBody_.get() == b) return;
  connectedBody_.reset(b);
  // The connected side's frame belongs to the old body, so a new body needs a new anchoring.
  changed(true);
}

void Joint::setAnchor(const Vec3& a) {
  if (refused(*this, "anchor", a.isFinite())) return;
  anchor_ = a;
  changed(true);
}

void Joint::setConnectedAnchor(const Vec3& p) {
  if (refused(*this, "connected anchor", p.isFinite())) return;
  connectedAnchor_ = p;
  // An explicit point ends automatic anchoring; otherwise connectedWorldAnchor() would go on
  // ignoring connectedAnchor_ before anchoring.
  autoConnectedAnchor_ = false;
  changed(true);
}

// Stores the point without touching the automatic flag, unlike setConnectedAnchor().
void Joint::setConnectedAnchorValue(const Vec3& p) {
  if (refused(*this, "connected anchor", p.isFinite())) return;
  connectedAnchor_ = p;
  changed(true);
}

void Joint::setAutoConnectedAnchor(bool on) {
  if (on == autoConnectedAnchor_) return;
  autoConnectedAnchor_ = on;
  changed(true);
}

Vec3 Joint::worldAnchor() const { return transform().transformPoint(anchor_); }

Vec3 Joint::connectedWorldAnchor() const {
  if (physics_detail::JointSlot* s = slot(); s && s->anchored) {
    // The point as anchored: on the connected object, or in the world.
    Rigidbody* other = connectedBody();
    // With no body on the other side the frame's origin is already a world position and needs no
    // transform.
    if (s->anchoredToWorld || !other) return physics_detail::fromBt(s->frameB.getOrigin());
    const Transform& t = other->transform();
    // Only position and rotation are applied. The anchored frame is used without the object's
    // scale, whereas transformPoint() below works on the unanchored local point.
    return t.position() + t.rotation() * physics_detail::fromBt(s->frameB.getOrigin());
  }
  Rigidbody* other = connectedBody();
  // Before anchoring, an automatic point coincides with the joint's own anchor, so the distance
  // between the two reads as zero.
  if (autoConnectedAnchor_) return worldAnchor();
  return other ? other->transform().transformPoint(connectedAnchor_) : connectedAnchor_;
}

void Joint::setAxis(const Vec3& a) {
  if (refused(*this, "axis", a.isFinite())) return;
  // The limit is on the squared length, so axes shorter than about 1e-6 are refused because they
  // give no usable direction. Longer ones are stored as given, not normalised.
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
  // NaN needs its own test because NaN <= 0 is false. Zero is refused too, so a joint cannot be
  // set to break under no load.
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
  // setMinAngle() and setMaxAngle() also come through here, so raising one bound past the other
  // swaps them: with -90 to 90, a minimum of 120 gives 90 to 120.
  if (lo > hi) std::swap(lo, hi);
  // Clamping after the swap keeps the order: 200 and -20 become -20 to 180.
  minAngle_ = std::clamp(lo, -180.0f, 180.0f);
  maxAngle_ = std::clamp(hi, -180.0f, 180.0f);
  changed();
}

float HingeJoint::angle() const {
  if (!isConnected()) return 0.0f;
  // The cast relies on a hinge's constraint being a btHingeConstraint; whatever builds the
  // constraint for Kind::Hinge must keep to that type. Bullet's angle is in radians.
  auto* h = static_cast<btHingeConstraint*>(slot()->constraint.get());
  return h->getHingeAngle() * kRadToDeg;
}

float HingeJoint::speed() const {
  if (!isConnected()) return 0.0f;
  physics_detail::JointSlot* s = slot();
  auto* h = static_cast<btHingeConstraint*>(s->constraint.get());
  // Bullet's hinge turns about the z axis of its frame, hence column 2, carried into world space
  // by body A's rotation.
  btVector3 axisW = h->getRigidBodyA().getWorldTransform().getBasis() * h->getAFrame().getBasis().getColumn(2);
  // Own body minus the other side, so the result is positive when the own body turns right-handed
  // about the axis. A relative rate of 1 rad/s reads as about 57.3.
  btVector3 rel = h->getRigidBodyA().getAngularVelocity() - h->getRigidBodyB().getAngularVelocity();
  return rel.dot(axisW) * kRadToDeg;
}

void HingeJoint::setUseMotor(bool on) {
  if (on == useMotor_) return;
  useMotor_ = on;
  // Motor changes take the lighter notification, while the hinge's limits go through changed().
  settingsChanged();
}

void HingeJoint::setMotorSpeed(float d) {
  if (refused(*this, "motor speed", std::isfinite(d))) return;
  motorSpeed_ = d;
  settingsChanged();
}

void HingeJoint::setMotorTorque(float nm) {
  // Zero torque is accepted and leaves the motor without any strength; a negative or non-finite
  // one keeps the old value.
  if (refusedNegative(*this, "motor torque", nm)) return;
  motorTorque_ = nm;
  settingsChanged();
}

void BallJoint::setUseLimits(bool on) {
  if (on == useLimits_) return;
  useLimits_ = on;
  changed();
}

void BallJoint::setConeAngle(float d) {
  if (refused(*this, "cone angle", std::isfinite(d))) return;
  // The cone is symmetric, so only the size of the angle counts: -30 becomes 30 and -200 becomes
  // 180.
  coneAngle_ = std::clamp(std::fabs(d), 0.0f, 180.0f);
  changed();
}

void BallJoint::setTwistAngle(float d) {
  if (refused(*this, "twist angle", std::isfinite(d))) return;
  // Folded and clamped like the cone angle, as a single value covers twist in both directions.
  twistAngle_ = std::clamp(std::fabs(d), 0.0f, 180.0f);
  changed();
}

float BallJoint::swing() const {
  physics_detail::JointSlot* s = slot();
  if (!s || !s->constraint) return 0.0f;
  btTypedConstraint& c = *s->constraint;
  // Frame x is the joint's axis on both sides (as anchored).
  btVector3 own = c.getRigidBodyA().getWorldTransform().getBasis() * s->axisInA;
  // Each body carries its own copy of the joint axis. Twist about that axis leaves both directions
  // unchanged, so the angle between them is pure swing.
  btVector3 other = c.getRigidBodyB().getWorldTransform().getBasis() * s->axisInB;
  // Dividing by the lengths allows for axes that are not quite unit, and the small floor avoids
  // division by zero. The clamp matters because rounding can give a cosine just over 1, for which
  // acos returns NaN.
  btScalar cosine = std::clamp(own.dot(other) / std::max(own.length() * other.length(), btScalar(1e-9)),
                               btScalar(-1), btScalar(1));
  return std::acos(cosine) * kRadToDeg;
}

void SliderJoint::setUseLimits(bool on) {
  if (on == useLimits_) return;
  useLimits_ = on;
  // Slider limits are sent as settings, unlike those of the hinge and ball joints.
  settingsChanged();
}

void SliderJoint::setLimits(float lo, float hi) {
  if (refused(*this, "limit", std::isfinite(lo) && std::isfinite(hi))) return;
  // Swapped when given the wrong way round, but not clamped, since a travel has no natural bound
  // as an angle has.
  if (lo > hi) std::swap(lo, hi);
  minPosition_ = lo;
  maxPosition_ = hi;
  settingsChanged();
}

float SliderJoint::position() const {
  physics_detail::JointSlot* s = slot();
  if (!s || !s->constraint) return 0.0f;
  // Depends on the slider being built as this Bullet type, with the connected side as body A;
  // exchanging the bodies would flip the sign of the result.
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(s->constraint.get());
  // The connected side is the slider's first body: its frame measures the
  // own body's offset.
  btTransform a = c->getRigidBodyA().getCenterOfMassTransform() * c->getFrameOffsetA();
  btTransform b = c->getRigidBodyB().getCenterOfMassTransform() * c->getFrameOffsetB();
  // The offset is projected on the x axis of the connected frame, the slide direction. With that
  // axis along world x, frames at x = 1 and x = 3.5 give 2.5; an own body behind the frame reads
  // negative.
  return (b.getOrigin() - a.getOrigin()).dot(a.getBasis().getColumn(0));
}

void SliderJoint::setUseMotor(bool on) {
  if (on == useMotor_) return;
  useMotor_ = on;
  settingsChanged();
}

void SliderJoint::setMotorSpeed(float v) {
  if (refused(*this, "motor speed", std::isfinite(v))) return;
  motorSpeed_ = v;
  settingsChanged();
}

void SliderJoint::setMotorForce(float n) {
  // Direction comes from the sign of the motor speed, so the force is only a magnitude and may not
  // be negative.
  if (refusedNegative(*this, "motor force", n)) return;
  motorForce_ = n;
  settingsChanged();
}

void RopeJoint::setMaxLength(float m) {
  if (refused(*this, "rope length", std::isfinite(m))) return;
  // Negative: the distance at anchoring, found when next anchored.
  maxLength_ = m < 0.0f ? -1.0f : m;
  // Only the measured length needs a new anchoring. A given length is a plain setting, so reeling
  // a rope in or out leaves its anchor points where they are.
  if (m < 0.0f)
    changed(true);
  else
    settingsChanged();
}

float RopeJoint::length() const {
  physics_detail::JointSlot* s = slot();
  // Without a constraint the gap between the anchor points stands in. For an automatic anchor not
  // yet anchored that is 0.
  if (!s || !s->constraint) return (worldAnchor() - connectedWorldAnchor()).length();
  return static_cast<physics_detail::DistanceConstraint*>(s->constraint.get())->distance();
}

// Taut from one millimetre short of the limit, because the solver does not hold the exact length:
// a 5 m rope counts from 4.999 m. While maxLength_ is negative the answer is false, even if the
// joint is connected.
bool RopeJoint::isTaut() const { return maxLength_ >= 0.0f && isConnected() && length() >= maxLength_ - 1e-3f; }

void SpringJoint::setStiffness(float k) {
  // Negative stiffness would push the points further apart the more they stretch, so it is
  // refused; zero is allowed.
  if (refusedNegative(*this, "stiffness", k)) return;
  stiffness_ = k;
  settingsChanged();
}

void SpringJoint::setDamping(float c) {
  if (refusedNegative(*this, "damping", c)) return;
  // With stiffness and damping both zero, DistanceConstraint::getInfo1() asks for no solver row
  // and the spring exerts nothing.
  damping_ = c;
  settingsChanged();
}

void SpringJoint::setRestLength(float m) {
  if (refused(*this, "rest length", std::isfinite(m))) return;
  // Any negative value is stored as -1, the mark for a rest length taken at anchoring, and
  // therefore asks for a new anchoring below.
  restLength_ = m < 0.0f ? -1.0f : m;
  if (m < 0.0f)
    changed(true);
  else
    settingsChanged();
}

float SpringJoint::length() const {
  physics_detail::JointSlot* s = slot();
  if (!s || !s->constraint) return (worldAnchor() - connectedWorldAnchor()).length();
  // The cast holds because springs, like ropes, run on DistanceConstraint; its distance is
  // measured from the bodies' current poses.
  return static_cast<physics_detail::DistanceConstraint*>(s->constraint.get())->distance();
}

void CharacterJoint::setSwingAxis(const Vec3& a) {
  if (refused(*this, "swing axis", a.isFinite())) return;
  // Same threshold as setAxis(): a near-zero vector has no direction to build a frame from.
  if (a.sqrLength() < 1e-12f) {
    Log::warning("joint on \"" + gameObject().name() + "\": zero swing axis refused");
    return;
  }
  swingAxis_ = a;
  changed(true);
}

void CharacterJoint::setTwistLimits(float lo, float hi) {
  if (refused(*this, "twist limit", std::isfinite(lo) && std::isfinite(hi))) return;
  // Twist limits are signed and may lie unevenly about zero, so they are ordered as a pair and
  // then clamped.
  if (lo > hi) std::swap(lo, hi);
  lowTwist_ = std::clamp(lo, -180.0f, 180.0f);
  highTwist_ = std::clamp(hi, -180.0f, 180.0f);
  changed();
}

void CharacterJoint::setSwingLimits(float s1, float s2) {
  if (refused(*this, "swing limit", std::isfinite(s1) && std::isfinite(s2))) return;
  // Swing limits are magnitudes on two separate axes, so each loses its sign and neither is
  // swapped with the other: -40 and 200 become 40 and 180. One non-finite value refuses both.
  swing1_ = std::clamp(std::fabs(s1), 0.0f, 180.0f);
  swing2_ = std::clamp(std::fabs(s2), 0.0f, 180.0f);
  changed();
}

}  // namespace bw
