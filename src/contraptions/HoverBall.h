#pragma once
// A hover ball: an attachment with a rigid body of its own, tied to its
// group root's body by a fixed joint. Every frame it sets its own vertical
// velocity toward a target height, and the joint drags the group along; two
// numbered buttons raise and lower the target while held.
//
// The control is proportional on the ball's own height error and capped:
// vy = 30 × clamp(height − y, −1, 1) m/s, so a ball behaves the same wherever
// it stands on the map.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class ButtonEvent;

namespace bw {

class Rigidbody;
class FixedJoint;
class Text;

// What the parameter panel gives the next hover balls placed.
struct HoverSettings {
  BW_RECORD(HoverSettings)
  // The speed slider's range on the Settings page, m/s: a hover ball read
  // from a save is held to it.
  static constexpr float kMinSpeed = 0.5f, kMaxSpeed = 10;
  int up_button = 4;
  int down_button = 5;
  float speed = 2;  // m/s
  Ref<Text> speed_text;  // the panel's label of `speed`; may be unset
};

class HoverBall : public Component {
  BW_COMPONENT(HoverBall)

 public:
  static constexpr float kGain = 30;      // 1/s: vertical speed per metre of height error
  static constexpr float kMaxError = 1;   // m: errors beyond this give the full 30 m/s

  int up_button = 0;
  int down_button = 0;
  float speed = 2;   // m/s: how fast a held button moves the target
  Ref<Rigidbody> parent_rig;  // the group root's body
  float height = 0;  // m, world y of the target; 0: take the ball's own height on its first frame
  Ref<FixedJoint> joint;      // its own fixed joint
  Ref<Rigidbody> my_rig;      // its own body

  // Handlers of the hub's PressButton.
  void Up(int num);
  void Down(int num);
  // The height control, every frame.
  void UpdateMove();
  // Finds the group root's body again and re-connects the joint to it.
  void ResetRigdbodyParent();
  static GameObject* GetParentObject(GameObject* gam);

  // The vertical speed, m/s, that the control sets for a ball at world y
  // `y` holding `target`.
  static float verticalSpeed(float target, float y);

  void start() override;
  void update() override;
  void onDisable() override;

 private:
  Rigidbody* liveParent() const;
  // The root's body, unless the ball is its own root (nothing to hold then).
  Rigidbody* rootBody() const;

  Ref<::ButtonEvent> hub_;
};

}  // namespace bw
