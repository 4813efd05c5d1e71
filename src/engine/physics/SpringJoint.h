#pragma once
// A spring between the anchor and the connected anchor: it pulls them
// together when longer than `restLength` and pushes them apart when shorter,
// with `stiffness` newtons per metre of stretch and `damping` newtons per
// metre per second of stretching speed. It is solved implicitly: a stiff
// spring on a light body stays steady.
#include "engine/physics/Joint.h"

namespace bw {

class SpringJoint : public Joint {
  BW_COMPONENT(SpringJoint)
 public:
  // N/m, >= 0.
  float stiffness() const { return stiffness_; }
  void setStiffness(float newtonsPerMetre);
  // N·s/m, >= 0.
  float damping() const { return damping_; }
  void setDamping(float newtonSecondsPerMetre);
  // Metres; negative means "the distance at anchoring" (read back as that
  // once anchored).
  float restLength() const { return restLength_; }
  void setRestLength(float metres);
  // The distance between the two points now, metres.
  float length() const;

 protected:
  Kind kind() const override { return Kind::Spring; }

 private:
  friend class PhysicsWorld;
  float stiffness_ = 100.0f;
  float damping_ = 10.0f;
  float restLength_ = -1.0f;
};

}  // namespace bw
