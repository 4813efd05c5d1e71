#pragma once
// A first-person walker on the engine's character-controller capsule: W A S D
// (the smoothed axes) or the touch stick walk, the mouse or the look pad
// looks (at the player's sensitivity), Space jumps, Left Shift sprints while
// stamina lasts and V switches flight, in which it goes where the camera
// looks and ignores gravity. Space and V are its own while it is in use. It locks and hides the cursor on its first frame, except on a
// touch screen. While a menu frees the cursor on the desktop the mouse
// leaves the view alone.
//
// Every landing clears the vertical speed, the landing of a jump and that of
// a walk off an edge alike, so a fall never starts with the last one's speed.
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
  // The HUD's Jump and Fly buttons (a touch screen has no Space or V): a
  // jump at the next grounded frame, flight switched at the next frame.
  void Jump();
  void Fly();

  bool flying() const { return flight; }
  bool jumping() const { return jump; }
  float stamina() const { return currentTimeSprint; }
  float speed() const { return currentSpeed; }
  const Vec3& carriedVelocity() const { return velectoly; }
  const Vec3& lookRotation() const { return rotation; }

  void start() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;

 private:
  int keys_ = 0;  // the reservation of Space and V
  bool jumpRequested_ = false;
  bool flightRequested_ = false;
  bool flight = false;
  bool jump = false;
  float currentSpeed = 0;       // m/s, this frame's horizontal speed
  float currentTimeSprint = 0;  // s of stamina left; the last sprinting frame may take it just below 0
  Vec3 rotation;                // x pitch, y yaw, degrees
  Vec3 velectoly;               // m/s carried velocity; only y changes
};

}  // namespace bw
