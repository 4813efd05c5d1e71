#include "engine/physics/DistanceConstraint.h"

#include <algorithm>

namespace bw::physics_detail {

DistanceConstraint::DistanceConstraint(Mode mode, btRigidBody& a, btRigidBody& b, const btVector3& pivotA,
                                       const btVector3& pivotB)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), mode_(mode), pivotA_(pivotA), pivotB_(pivotB) {}

btScalar DistanceConstraint::distance() const {
  btVector3 pa = m_rbA.getCenterOfMassTransform() * pivotA_;
  btVector3 pb = m_rbB.getCenterOfMassTransform() * pivotB_;
  return (pb - pa).length();
}

void DistanceConstraint::getInfo1(btConstraintInfo1* info) {
  info->nub = 0;
  info->m_numConstraintRows = 0;
  // Two points together have no direction to hold along; a spring without
  // stiffness or damping holds nothing.
  if (distance() < btScalar(1e-5)) return;
  if (mode_ == Mode::Spring && stiffness_ <= 0 && damping_ <= 0) return;
  info->m_numConstraintRows = 1;
}

void DistanceConstraint::getInfo2(btConstraintInfo2* info) {
  const btTransform& ta = m_rbA.getCenterOfMassTransform();
  const btTransform& tb = m_rbB.getCenterOfMassTransform();
  btVector3 ra = ta.getBasis() * pivotA_;
  btVector3 rb = tb.getBasis() * pivotB_;
  btVector3 delta = (tb.getOrigin() + rb) - (ta.getOrigin() + ra);
  btScalar d = delta.length();
  if (d < btScalar(1e-5)) return;
  btVector3 n = delta / d;  // from A's point towards B's
  // J v = (velocity of A's point - velocity of B's point) . n: the rate the
  // points close; a positive impulse pulls them together.
  btVector3 a1 = ra.cross(n);
  btVector3 a2 = rb.cross(n);
  for (int i = 0; i < 3; ++i) {
    info->m_J1linearAxis[i] = n[i];
    info->m_J1angularAxis[i] = a1[i];
    if (info->m_J2linearAxis) info->m_J2linearAxis[i] = -n[i];
    info->m_J2angularAxis[i] = -a2[i];
  }
  btScalar stretch = d - length_;
  if (mode_ == Mode::Rope) {
    btScalar erp = erp_ >= 0 ? erp_ : info->erp;
    // A rope reeled in since the last step closes at the reeling speed as
    // well (a winch lifts without lagging behind its length).
    btScalar reel = prevLength_ > length_ ? (prevLength_ - length_) * info->fps : 0;
    prevLength_ = length_;
    // Taut: draw the points back by the solver's share of the overshoot,
    // never faster than kMaxPull (a rope shortened by metres at once hauls
    // its load in rather than flinging it). Slack: let them part by at most
    // the slack within this step.
    if (stretch > 0)
      info->m_constraintError[0] = std::min(info->fps * erp * stretch, kMaxPull) + std::min(reel, kMaxPull);
    else
      info->m_constraintError[0] = info->fps * stretch;
    info->m_lowerLimit[0] = 0;
    info->m_upperLimit[0] = SIMD_INFINITY;
  } else {
    // The spring's impulse over the step, solved implicitly for its own two
    // bodies: with u the stretching speed the step would begin with (their
    // velocities and this step's outside forces, as the solver sees them)
    // and w the row's inverse effective mass,
    //   λ = h (k (x + h u') + c u'),  u' = u - w λ
    //   λ = (h k x + h (k h + c) u) / (1 + h (k h + c) w).
    // The solver then applies exactly that impulse along the row.
    btScalar h = btScalar(1) / info->fps;
    btScalar soft = h * (stiffness_ * h + damping_);
    auto pointVelocity = [h](const btRigidBody& r, const btVector3& arm) {
      btVector3 v = r.getLinearVelocity() + r.getTotalForce() * r.getInvMass() * h;
      btVector3 w = r.getAngularVelocity() + r.getInvInertiaTensorWorld() * r.getTotalTorque() * h;
      return v + w.cross(arm);
    };
    btScalar u = (pointVelocity(m_rbB, rb) - pointVelocity(m_rbA, ra)).dot(n);
    btScalar w = m_rbA.getInvMass() + a1.dot(m_rbA.getInvInertiaTensorWorld() * a1) + m_rbB.getInvMass() +
                 a2.dot(m_rbB.getInvInertiaTensorWorld() * a2);
    btScalar impulse = (h * stiffness_ * stretch + soft * u) / (1 + soft * w);
    info->m_constraintError[0] = 0;
    info->m_lowerLimit[0] = impulse;
    info->m_upperLimit[0] = impulse;
  }
}

void DistanceConstraint::setParam(int num, btScalar value, int) {
  if (num == BT_CONSTRAINT_ERP || num == BT_CONSTRAINT_STOP_ERP) erp_ = value;
}

btScalar DistanceConstraint::getParam(int num, int) const {
  if (num == BT_CONSTRAINT_ERP || num == BT_CONSTRAINT_STOP_ERP) return erp_;
  return 0;
}

}  // namespace bw::physics_detail
