#pragma once
// A prismatic joint: the own body slides along `axis` (its local direction)
// relative to the other side and does not turn. Positions are metres along
// the axis from the pose at anchoring, positive the way the axis points.
#include "engine/physics/Joint.h"

namespace bw {

class SliderJoint : public Joint {
  BW_COMPONENT(SliderJoint)
 public:
  bool useLimits() const { return useLimits_; }
  void setUseLimits(bool on);
  float minPosition() const { return minPosition_; }
  float maxPosition() const { return maxPosition_; }
  // Metres, min <= max (swapped if given the wrong way round).
  void setLimits(float minMetres, float maxMetres);
  // The current offset along the axis, metres.
  float position() const;

  bool useMotor() const { return useMotor_; }
  void setUseMotor(bool on);
  // Metres per second along the axis; any finite value.
  float motorSpeed() const { return motorSpeed_; }
  void setMotorSpeed(float metresPerSecond);
  // Newtons, the most the motor pushes with; >= 0.
  float motorForce() const { return motorForce_; }
  void setMotorForce(float newtons);

 protected:
  Kind kind() const override { return Kind::Slider; }

 private:
  void setMinPosition(float m) { setLimits(m, maxPosition_); }
  void setMaxPosition(float m) { setLimits(minPosition_, m); }
  bool useLimits_ = false;
  float minPosition_ = -1.0f;
  float maxPosition_ = 1.0f;
  bool useMotor_ = false;
  float motorSpeed_ = 0.0f;
  float motorForce_ = 1000.0f;
};

}  // namespace bw
