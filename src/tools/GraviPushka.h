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
// In either mode, while `rotation` is set the look input turns the held
// object (in gravity mode by its spin, so that it still collides), and B
// (the action panel's mode button) switches modes while nothing is held.
//
// While it is in hand, its caption on the HUD names the mode and says what
// the keys do now; a held object is tinted and a beam runs from the gun to
// the point it holds; grabbing, dropping and freezing each sound.
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "objects/ObjectHolder.h"
#include "tools/MeshMarks.h"

namespace bw {

class Rigidbody;
class PlayerControllerRigidbody;
class ToolTips;
class AudioSource;

class GraviPushka : public Component, public ObjectHolder {
  BW_COMPONENT(GraviPushka)

 public:
  enum class Mode { Gravity = 0, Bulding = 1 };

  // ---- set in the scene ----
  Mode mode = Mode::Gravity;
  Ref<PlayerControllerRigidbody> player_controller;  // its camSpeed scales every turn of the held object
  float gun_distance = 80;  // m: ray length and upper bound of `distance`
  // Rotate mode: the look input turns the held object.
  bool rotation = false;
  Ref<ToolTips> tool_tips;  // the HUD's caption panel; optional
  Ref<GameObject> beam;     // a thin mesh along its y axis, stood from the gun to the hold; optional
  Ref<GameObject> muzzle;   // where the beam leaves the gun model; optional (the gun itself)

  // ---- state ----
  Ref<Rigidbody> curObject;  // the held body; kept after a freeze
  bool take = false;         // an object is held
  Vec3 hitPoint;             // world point hit when the object was taken
  Vec3 deltaPoint;           // gravity mode: hit object's position - hitPoint
  int mask = 0;              // layer mask of "Object"
  float distance = 0;        // m: carry distance
  Ref<GameObject> PointTransform;  // the carry anchor, made on the first frame
  Ref<AudioSource> audio_source;    // the gun object's own, taken on the first frame

  // True when nothing is held: `take` is false or the held body is gone.
  bool nullObject() const;
  // The held body's object, or null; letting go drops it.
  GameObject* heldObject() const override;
  void letGo() override { DropObject(); }

  void GetObject();
  void MoveObject();
  void DropObject();
  void FreezObject();
  // `rot`: look vector (x horizontal, y vertical); turns the held object in
  // building mode.
  void RotaionObject(Vec2 rot);
  void StopRotation();
  void DistancePlus(float metres);
  void ChangeMode();
  // The weapon switch was refused because something is held: the caption
  // says so for a while.
  void RefuseSwitch();

  // The caption's two lines for the current state.
  std::string caption() const;
  std::string hint() const;
  // The world point the beam reaches: the point the gun holds by.
  Vec3 holdPoint() const;

  void start() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;

  static constexpr const char* kAnchorName = "BuldingTranform";
  // The tint of what it holds.
  static constexpr Color kHeldMark{0.2f, 0.7f, 1.0f, 0.5f};
  static constexpr float kRefusalShownFor = 2.5f;  // seconds

 private:
  Vec2 lookInput() const;
  float camSpeed() const;
  void takeBuilding();
  void takeGravity();
  void play(const char* clip);
  // Brings the tint, the beam and the caption up to date.
  void showHold();

  MeshMarks marks_;
  double refusedUntil_ = -1;  // unscaled clock
};
BW_ENUM_RANGE(GraviPushka::Mode, Gravity, Bulding);

}  // namespace bw
