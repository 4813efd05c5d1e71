#pragma once
// A ball joint with limits, for ragdoll limbs: twist about `axis` between
// the low and high twist limits, swing about `swingAxis` up to swing1 and
// about axis × swingAxis up to swing2 (degrees).
#include "engine/physics/Joint.h"

namespace bw {

class CharacterJoint : public Joint {
  BW_COMPONENT(CharacterJoint)
 public:
  const Vec3& swingAxis() const { return swingAxis_; }
  void setSwingAxis(const Vec3& a);
  float lowTwistLimit() const { return lowTwist_; }
  float highTwistLimit() const { return highTwist_; }
  void setTwistLimits(float lowDegrees, float highDegrees);
  float swing1Limit() const { return swing1_; }
  float swing2Limit() const { return swing2_; }
  void setSwingLimits(float swing1Degrees, float swing2Degrees);

 protected:
  Kind kind() const override { return Kind::Cone; }

 private:
  void setLowTwist(float d) { setTwistLimits(d, highTwist_); }
  void setHighTwist(float d) { setTwistLimits(lowTwist_, d); }
  void setSwing1(float d) { setSwingLimits(d, swing2_); }
  void setSwing2(float d) { setSwingLimits(swing1_, d); }
  Vec3 swingAxis_{0, 1, 0};
  float lowTwist_ = -20.0f;
  float highTwist_ = 70.0f;
  float swing1_ = 40.0f;
  float swing2_ = 40.0f;
};

}  // namespace bw
