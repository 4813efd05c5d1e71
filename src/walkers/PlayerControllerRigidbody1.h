#pragma once
// A rigid-body first-person walker whose whole body turns with the view: the
// body takes the look's yaw, the camera (a child) only its pitch. Input comes
// from PlatformManager like the regular player's; any movement input walks at
// full speed along the body's own axes. It has no lives, seats or tools.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Rigidbody;

class PlayerControllerRigidbody1 : public Component {
  BW_COMPONENT(PlayerControllerRigidbody1)

 public:
  Ref<GameObject> camera;      // the first-person camera, a child; only its local rotation is driven
  float playerSpeed = 5;       // m/s
  float camSpeed = 10;         // look sensitivity, as the regular player's
  float smooth_time = 20;      // per second: rate at which body and camera reach the look
  float fly_speed = 2;         // a factor on playerSpeed while flying
  Vec3 Gravity{0, -9.81f, 0};  // m/s^2; the engine's gravity is off for this body
  float GroundHeight = 1.1f;   // m, ground probe length from the body's position
  float GroundControl = 1;     // m/s, largest velocity change per step on the ground
  float AirControl = 0.2f;     // m/s, largest velocity change per step in the air
  float JumpVelocity = 5;      // m/s
  bool rotate = false;         // look enabled; set true on the first frame

  // Requests a jump; the next physics step performs it when grounded.
  void Jump();
  // Toggles flight; the capsule stays solid.
  void Fly();
  // Toggles the ragdoll switch and the body's rotation freeze; switching it
  // off stands the body up again over half a second.
  void Ragdoll();

  // Turns body and camera at once to `yawDegrees`, level (a body switch).
  void face(float yawDegrees);

  bool flying() const { return fly; }
  bool grounded() const { return grounded_; }
  const Vec3& lookRotation() const { return rotation; }

  void start() override;
  void update() override;
  void fixedUpdate() override;

 private:
  void Move();
  void standUpStep();

  bool jump = false;
  bool fly = false;
  bool ragdoll = false;
  Vec3 rotation;  // x accumulated pitch, y accumulated yaw, degrees
  Ref<Rigidbody> m_rigidbody;
  bool grounded_ = false;
  bool warnedNoInput_ = false;
  bool standingUp_ = false;
  float standUpElapsed_ = 0;  // seconds
  Quat standUpFrom_, standUpTo_;
};

}  // namespace bw
