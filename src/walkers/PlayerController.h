#pragma once
// A first-person walker on the engine's character-controller capsule, read
// straight from the keyboard and mouse: W A S D (the smoothed axes) walk,
// the mouse looks, Space jumps, Left Shift sprints while stamina lasts and V
// switches flight, in which it goes where the camera looks and ignores
// gravity. It locks and hides the cursor on its first frame, except on a
// touch screen. While a menu frees the cursor on the desktop the mouse
// leaves the view alone.
//
// Falling off an edge without a jump builds up downward speed that a landing
// does not clear (only the landing of a jump does): it keeps pressing the
// capsule down and carries into the next fall, until the next jump.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class CharacterController;

class PlayerController : public Component {
  BW_COMPONENT(PlayerController)

 public:
  Ref<CharacterController> controller;  // the capsule that moves and collides
  Ref<GameObject> cam;                  // the first-person camera, a child
  float speedPlayer = 5;                // m/s walking
  float speedCam = 20;                  // per second: rate at which body and camera reach the look
  float gravity = 1;                    // factor on the scene's gravity
  float jumpSpeed = 5;                  // m/s upward at a jump
  float speedSprint = 9;                // m/s sprinting
  float timeSprint = 5;                 // s of sprint a full stamina holds
  float recoverySprint = 0.2f;          // s of stamina regained per second of not sprinting

  // Turns body and camera at once to `yawDegrees`, level (a body switch).
  void face(float yawDegrees);

  bool flying() const { return flight; }
  bool jumping() const { return jump; }
  float stamina() const { return currentTimeSprint; }
  float speed() const { return currentSpeed; }
  const Vec3& carriedVelocity() const { return velectoly; }
  const Vec3& lookRotation() const { return rotation; }

  void start() override;
  void update() override;

 private:
  bool flight = false;
  bool jump = false;
  float currentSpeed = 0;       // m/s, this frame's horizontal speed
  float currentTimeSprint = 0;  // s of stamina left; the last sprinting frame may take it just below 0
  Vec3 rotation;                // x pitch, y yaw, degrees
  Vec3 velectoly;               // m/s carried velocity; only y changes
};

}  // namespace bw
