#pragma once
// Inside the physics module only: one constraint row along the line between
// two points of two bodies, for ropes and springs.
//
// A rope is one unilateral row: the solver may only pull the points
// together (impulse >= 0), and only once they would pass the rope's length
// within the step (a slack rope predicts how far the points may still part
// in one step and allows exactly that, so it exerts no force until it goes
// taut). This is a true maximum distance, not a chain of bodies, and it
// costs one row. Bullet's generic 6-dof joint could hold a distance only
// with a linear limit along a frame re-aimed at the other point every step,
// with its angular rows and frame sums to pay for.
//
// A spring is one row whose impulse is worked out implicitly for its two
// bodies (see getInfo2): at rest it is exactly h k x (the static stretch is
// m g / k), and no stiffness makes it unsteady, however light the bodies.
#include <btBulletDynamicsCommon.h>

namespace bw::physics_detail {

class DistanceConstraint : public btTypedConstraint {
 public:
  enum class Mode { Rope, Spring };
  // Pivots in each body's centre-of-mass frame.
  DistanceConstraint(Mode mode, btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB);

  void setLength(btScalar metres) {
    if (prevLength_ < 0) prevLength_ = metres;
    length_ = metres;
  }
  // The fastest a taut rope draws its points together to take up an
  // overshoot or its reeling, m/s each.
  static constexpr btScalar kMaxPull = 4;
  btScalar length() const { return length_; }
  void setSpring(btScalar stiffness, btScalar damping) {
    stiffness_ = stiffness;
    damping_ = damping;
  }
  // The distance between the two points in the bodies' current poses.
  btScalar distance() const;

  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  void setParam(int num, btScalar value, int axis) override;
  btScalar getParam(int num, int axis) const override;

 private:
  Mode mode_;
  btVector3 pivotA_, pivotB_;
  btScalar length_ = 0;
  btScalar prevLength_ = -1;  // the length at the last solve
  btScalar stiffness_ = 0, damping_ = 0;
  btScalar erp_ = -1;  // negative: the solver's own
};

}  // namespace bw::physics_detail
