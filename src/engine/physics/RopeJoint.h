#pragma once
// A rope between the anchor and the connected anchor: they may come no
// farther apart than `maxLength`; shorter, the rope is slack and pulls on
// nothing. The length may change at any time (a winch reels it in or out),
// without re-anchoring.
#include "engine/physics/Joint.h"

namespace bw {

class RopeJoint : public Joint {
  BW_COMPONENT(RopeJoint)
 public:
  // Metres; negative means "the distance at anchoring" (read back as that
  // once anchored).
  float maxLength() const { return maxLength_; }
  void setMaxLength(float metres);
  // The distance between the two points now, metres.
  float length() const;
  // Whether the rope pulls now (the points at its full length).
  bool isTaut() const;

 protected:
  Kind kind() const override { return Kind::Rope; }

 private:
  friend class PhysicsWorld;
  float maxLength_ = -1.0f;
};

}  // namespace bw
