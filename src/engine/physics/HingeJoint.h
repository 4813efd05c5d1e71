#pragma once
// Lets the bodies turn about `axis` through `anchor` only, optionally between
// two angles (degrees, measured from the pose at anchoring), optionally driven
// by a motor that turns the joint's own body about the axis (right-handed)
// at `motorSpeed` relative to the other side, with at most `motorTorque`.
#include "engine/physics/Joint.h"

namespace bw {

class HingeJoint : public Joint {
  BW_COMPONENT(HingeJoint)
 public:
  bool useLimits() const { return useLimits_; }
  void setUseLimits(bool on);
  float minAngle() const { return minAngle_; }
  float maxAngle() const { return maxAngle_; }
  // Degrees in [-180, 180], min <= max (swapped if given the wrong way round).
  void setLimits(float minDegrees, float maxDegrees);
  // Current angle about the axis, degrees, from the pose at anchoring.
  float angle() const;
  // Current turning speed of the own body about the axis relative to the
  // other side, degrees per second.
  float speed() const;

  bool useMotor() const { return useMotor_; }
  void setUseMotor(bool on);
  // Degrees per second; any finite value (negative turns the other way).
  float motorSpeed() const { return motorSpeed_; }
  void setMotorSpeed(float degreesPerSecond);
  // Newton metres, the most the motor applies; >= 0.
  float motorTorque() const { return motorTorque_; }
  void setMotorTorque(float newtonMetres);

 protected:
  Kind kind() const override { return Kind::Hinge; }

 private:
  void setMinAngle(float d) { setLimits(d, maxAngle_); }
  void setMaxAngle(float d) { setLimits(minAngle_, d); }
  bool useLimits_ = false;
  float minAngle_ = -90.0f;
  float maxAngle_ = 90.0f;
  bool useMotor_ = false;
  float motorSpeed_ = 0.0f;
  float motorTorque_ = 100.0f;
};

}  // namespace bw
