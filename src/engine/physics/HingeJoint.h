#pragma once
// Lets the bodies turn about `axis` through `anchor` only, optionally between
// two angles (degrees, measured from the pose at anchoring).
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

 protected:
  Kind kind() const override { return Kind::Hinge; }

 private:
  void setMinAngle(float d) { setLimits(d, maxAngle_); }
  void setMaxAngle(float d) { setLimits(minAngle_, d); }
  bool useLimits_ = false;
  float minAngle_ = -90.0f;
  float maxAngle_ = 90.0f;
};

}  // namespace bw
