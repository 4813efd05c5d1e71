#pragma once
// A point joint: the anchor is held to the connected anchor and the bodies
// turn freely about it; with limits, the own body's `axis` stays within a
// cone about where it pointed at anchoring and twists about it by at most
// the twist angle either way (degrees).
#include "engine/physics/Joint.h"

namespace bw {

class BallJoint : public Joint {
  BW_COMPONENT(BallJoint)
 public:
  bool useLimits() const { return useLimits_; }
  void setUseLimits(bool on);
  // Half-angle of the cone, degrees in [0, 180].
  float coneAngle() const { return coneAngle_; }
  void setConeAngle(float degrees);
  // Twist either way about the axis, degrees in [0, 180].
  float twistAngle() const { return twistAngle_; }
  void setTwistAngle(float degrees);
  // The angle between the own axis now and where it pointed at anchoring
  // (relative to the other side), degrees.
  float swing() const;

 protected:
  Kind kind() const override { return Kind::Ball; }

 private:
  bool useLimits_ = false;
  float coneAngle_ = 45.0f;
  float twistAngle_ = 180.0f;
};

}  // namespace bw
