#pragma once
// A rigid-body first-person walker with a gravity of its own: its "down" is
// `Gravity`, and every physics step it closes a fixed fraction of the turn
// between its up and −Gravity, so turning the gravity rights it against the
// new direction. The raw axes or the touch stick walk, Space (its own key
// while it is in use) or the HUD's Jump jumps (a press waits for the next
// physics step, which drops it unless the body stands on something), the
// mouse or the look pad turns the look pivot at the player's sensitivity
// (not while a menu frees the cursor on the desktop).
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Rigidbody;

class GravityFPSWalker : public Component {
  BW_COMPONENT(GravityFPSWalker)

 public:
  Ref<GameObject> LookTransform;  // the look pivot carrying the camera, a child
  Vec3 Gravity{0, -9.81f, 0};     // m/s^2; also the walker's down
  float RotationRate = 0.1f;      // fraction of the way to upright per physics step
  float Velocity = 8;             // m/s walking
  float GroundControl = 1;        // m/s, largest velocity change per step on the ground
  float AirControl = 0.2f;        // m/s, the same in the air
  float JumpVelocity = 5;         // m/s
  float GroundHeight = 1.1f;      // m, ground probe length
  float camSpeed = 1;             // degrees per unit of mouse axis at the default sensitivity

  // Turns the look at once to `yawDegrees`, level (a body switch).
  void face(float yawDegrees);
  // The HUD's Jump button: as a press of Space.
  void Jump();
  // The upright orientation a step rights toward: up along −gravity, forward
  // as close to the body's as that allows.
  static Quat uprightFor(const Quat& body, const Vec3& gravity);

  bool jumpPending() const { return jump; }
  bool grounded() const { return grounded_; }
  const Vec3& lookRotation() const { return rotation; }

  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  int keys_ = 0;  // the reservation of Space
  bool jump = false;
  Ref<Rigidbody> rigidbody;
  Vec3 rotation;  // x pitch, y yaw, degrees, of the look pivot in the body's frame
  bool grounded_ = false;
};

}  // namespace bw
