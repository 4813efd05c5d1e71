#pragma once
// Holds the two bodies in one rigid relative pose.
#include "engine/physics/Joint.h"

namespace bw {

class FixedJoint : public Joint {
  BW_COMPONENT(FixedJoint)
 protected:
  Kind kind() const override { return Kind::Fixed; }
};

}  // namespace bw
