#pragma once
// The player's first-person body: a rigid body with a capsule collider on
// the player object (tagged "Player"), the first-person camera a child.
// Every frame it turns the camera from the look vector; every physics step
// it moves the body from the movement vector (both from PlatformManager).
// It jumps, flies (the capsule becomes a trigger), tips over on the ragdoll
// switch and counts lives: the third hit shows the death panel.
#include <cstdint>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Rigidbody;
class CapsuleCollider;
class Image;

class PlayerControllerRigidbody : public Component {
  BW_COMPONENT(PlayerControllerRigidbody)

 public:
  // Degrees of turn per unit of look input and of camSpeed; everything that
  // follows the look (the held object's turn, the weapons' sway) uses it.
  static constexpr float kLookScale = 0.140625f;
  Ref<GameObject> camera;     // the first-person camera, a child; only its local rotation is driven
  float playerSpeed = 5;      // m/s at full input
  // Look sensitivity, the settings slider's number: the view turns look
  // input x camSpeed x kLookScale degrees. The default 10 turns 180 degrees
  // for a 1280-pixel mouse move or a full-width swipe.
  float camSpeed = 10;
  float smooth_time = 20;     // per second: rate at which the camera reaches its target rotation
  float fly_speed = 10;       // m/s
  Vec3 Gravity{0, -9.81f, 0};  // m/s^2; the engine's gravity is off for this body
  float GroundHeight = 1.1f;  // m, ground probe length from the body's position
  float GroundControl = 1;    // m/s, largest velocity change per step on the ground
  float AirControl = 0.2f;    // m/s, largest velocity change per step in the air
  float JumpVelocity = 5;     // m/s
  bool rotate = false;        // look enabled; set true on the first frame
  Ref<GameObject> deathMenu;  // the death panel (a UI rectangle holding one button)
  Ref<Image> getDamageImg;    // the full-screen damage overlay; a hit flashes its own colour

  // Requests a jump; the next physics step performs it when grounded.
  void Jump();
  // Toggles flight; flying makes the capsule a trigger.
  void Fly();
  // Toggles the ragdoll switch and the body's rotation freeze. Switching it
  // off freezes the body and stands it upright over half a second, keeping
  // the heading it fell along.
  void Ragdoll();
  // One hit: flashes the overlay; at 0 lives shows the death panel.
  void GetDamage();
  // One life more, without an upper bound.
  void TakeLife();
  // World walking direction for the current movement input, y = 0, with the
  // input's length: forward input walks where the camera looks horizontally.
  Vec3 CurDir() const;

  // Read-outs for other parts and tests.
  int lives() const { return life; }
  bool flying() const { return fly; }
  bool jumpPending() const { return jump; }
  const Vec3& lookRotation() const { return rotation; }
  bool grounded() const { return grounded_; }
  bool standingUp() const { return standingUp_; }
  // The upright orientation (a turn about y only) nearest to a fallen one.
  static Quat uprightWithHeading(const Quat& fallen);
  // Turns the view at once to the world heading `yawDegrees`, level; a body
  // switch hands its heading over through it.
  void face(float yawDegrees);
  // Where the map put the player (world position and rotation of the body,
  // taken on the first frame): a fall off the map comes back there.
  Vec3 spawnPosition() const { return spawnPosition_; }
  // Puts the body back at the spawn point, at rest, upright and looking the
  // way the map set it; logged.
  void Respawn();

  void start() override;
  // Handed back by a seat that fell off the map, the body would stand just
  // above the fall depth and drop into the void: it comes home at once.
  void onEnable() override;
  void update() override;
  void fixedUpdate() override;

 private:
  void Move();
  bool probeGround() const;
  void StandUpStep();
  Routine ShowImgOfGetDamage();

  bool jump = false;
  bool fly = false;
  bool ragdoll = false;
  Vec3 rotation;  // x accumulated pitch, y accumulated yaw, degrees
  int life = 3;
  Ref<CapsuleCollider> collider;
  Ref<Rigidbody> m_rigidbody;
  bool grounded_ = false;  // result of the last step's probe
  // The damage overlay's colour as the scene made it, taken at the first flash.
  Color damageColour_;
  bool damageColourKept_ = false;
  bool warnedNoInput_ = false;
  // Getting up after the ragdoll: from the fallen pose to upright.
  bool standingUp_ = false;
  float standUpElapsed_ = 0;  // seconds
  Quat standUpFrom_, standUpTo_;
  Vec3 spawnPosition_;  // world, metres
  Quat spawnRotation_;
  bool spawnKnown_ = false;  // taken on the first frame
};

}  // namespace bw
