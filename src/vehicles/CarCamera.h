#pragma once
// The chase camera: a rig that follows its target's position and heading
// with smoothing, once a frame, where the target is drawn (an interpolating
// car between its physics steps). Its camera sits on a child, behind and
// above the pivot. A target spinning fast (its heading turning at
// m_SpinTurnLimit or more) no longer swings the rig; turning comes back, over
// about a second, once the spin falls below three quarters of the limit.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Rigidbody;

class CarCamera : public Component {
  BW_COMPONENT(CarCamera)

 public:
  Ref<GameObject> m_Target;                // the followed object (the occupied car's seat)
  float m_MoveSpeed = 3;                   // position follow rate, 1/s
  float m_TurnSpeed = 1;                   // rotation follow rate, 1/s
  float m_RollSpeed = 0.2f;                // roll follow rate, 1/s; 0 or less stays upright
  bool m_FollowVelocity = false;           // aim along the target's velocity
  bool m_FollowTilt = true;                // follow the target's pitch too
  float m_SpinTurnLimit = 90;              // deg/s of the target's heading that stop the turn
  float m_TargetVelocityLowerLimit = 4;    // m/s: slower, velocity mode uses the forward
  float m_SmoothTurnTime = 0.2f;           // s, velocity mode
  float m_LastFlatAngle = 0;               // deg, the target's heading at the previous step
  float m_CurrentTurnAmount = 0;           // 0 .. 1 factor on the turn rate
  float m_TurnSpeedVelocityChange = 0;     // rate state of the turn amount's smoothing
  Vec3 m_RollUp{0, 1, 0};                  // the up of the rig's roll

  // A new target, or none; the target's rigid body is kept for velocity mode.
  void SetTarget(GameObject* target);
  // One follow step of `deltaTime` seconds.
  void FollowTarget(float deltaTime);
  Rigidbody* targetBody() const { return targetRigidbody.get(); }

  void lateUpdate() override;

 private:
  Ref<Rigidbody> targetRigidbody;
};

}  // namespace bw
