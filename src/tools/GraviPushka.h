#pragma once
// The gravity gun, on the gun object of the first-person view. It aims from
// the gun object's own position along its forward direction, takes the
// buildable object in front of it and carries it in one of two modes:
//  - Gravity: the body stays dynamic with gravity off; every frame its
//    velocity pulls the grabbed point toward the carry point, so a release
//    while the view swings throws it.
//  - Bulding: the object becomes kinematic and a child of the carry anchor
//    "BuldingTranform", which follows the carry point smoothly, turns with
//    the player's yaw and can be turned by the look input.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Rigidbody;
class PlayerControllerRigidbody;

class GraviPushka : public Component {
  BW_COMPONENT(GraviPushka)

 public:
  enum class Mode { Gravity = 0, Bulding = 1 };

  // ---- set in the scene ----
  Mode mode = Mode::Gravity;
  Ref<PlayerControllerRigidbody> player_controller;  // its camSpeed scales every turn of the held object
  float gun_distance = 80;  // m: ray length and upper bound of `distance`
  // Rotate mode: the look input turns the held object (building mode only).
  bool rotation = false;

  // ---- state ----
  Ref<Rigidbody> curObject;  // the held body; kept after a freeze
  bool take = false;         // an object is held
  Vec3 hitPoint;             // world point hit when the object was taken
  Vec3 deltaPoint;           // gravity mode: hit object's position - hitPoint
  int mask = 0;              // layer mask of "Object"
  float distance = 0;        // m: carry distance
  Ref<GameObject> PointTransform;  // the carry anchor, made on the first frame

  // True when nothing is held: `take` is false or the held body is gone.
  bool nullObject() const;

  void GetObject();
  void MoveObject();
  void DropObject();
  void FreezObject();
  // `rot`: look vector (x horizontal, y vertical); turns the held object in
  // building mode.
  void RotaionObject(Vec2 rot);
  void StopRotation();
  void DistancePlus(float d);  // d in metres
  void ChangeMode();

  void start() override;
  void update() override;

  static constexpr const char* kAnchorName = "BuldingTranform";

 private:
  Vec2 lookInput() const;
  float camSpeed() const;
  void takeBuilding();
  void takeGravity();
};
BW_ENUM_RANGE(GraviPushka::Mode, Gravity, Bulding);

}  // namespace bw
