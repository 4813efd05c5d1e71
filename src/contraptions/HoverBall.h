#pragma once
// A hover ball: an attachment with a rigid body of its own, tied to its
// group root's body by a fixed joint. Every frame it sets its own vertical
// velocity toward a target height, and the joint drags the group along; two
// numbered buttons raise and lower the target while held.
//
// The control is proportional on the ball's own height error and capped:
// vy = 30 × clamp(height − y, −1, 1) m/s, so a ball behaves the same wherever
// it stands on the map.
//
// While a ball holds its group, the air resists the group's motion: every
// physics step the group's body and its balls lose the fraction
// air_resistance × step of their speed and spin (the ball keeps its own
// vertical speed, which the height control sets). A group with several balls
// takes the strongest of their resistances, once. Without it a push sends a
// hovering craft away for ever, since nothing else slows it; 0 gives that.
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
  float air_resistance = 0.5f;  // 1/s, see HoverBall::air_resistance
};

class HoverBall : public Component {
  BW_COMPONENT(HoverBall)

 public:
  static constexpr float kGain = 30;      // 1/s: vertical speed per metre of height error
  static constexpr float kMaxError = 1;   // m: errors beyond this give the full 30 m/s
  // 1/s. The default brings a craft pushed to 10 m/s below 0.01 m/s within
  // 15 s (speed × e^(−0.5 t)); the top of the Settings page's range stops
  // one within a second or two.
  static constexpr float kDefaultAirResistance = 0.5f;
  static constexpr float kMaxAirResistance = 5.0f;

  int up_button = 0;
  int down_button = 0;
  float speed = 2;   // m/s: how fast a held button moves the target
  Ref<Rigidbody> parent_rig;  // the group root's body
  float height = 0;  // m, world y of the target; 0: take the ball's own height on its first frame
  Ref<FixedJoint> joint;      // its own fixed joint
  Ref<Rigidbody> my_rig;      // its own body
  // 1/s: the fraction of its group's speed and spin the air takes a second
  // while the ball holds the group; saved as "Drag".
  float air_resistance = kDefaultAirResistance;

  // Handlers of the hub's PressButton.
  void Up(int button);
  void Down(int button);
  // The height control, every frame.
  void UpdateMove();
  // Finds the group root's body again and re-connects the joint to it.
  void ResetRigdbodyParent();
  static GameObject* GetParentObject(GameObject* part);

  // The vertical speed, m/s, that the control sets for a ball at world
  // height `ballHeight` holding the height `target`.
  static float verticalSpeed(float target, float ballHeight);
  // The air resistance, 1/s, that acts on the group the ball hangs on: the
  // strongest of its bound balls'; 0 while the ball holds no group.
  float groupAirResistance() const;

  void fixedUpdate() override;

  ~HoverBall() override;
  void start() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;

 private:
  Rigidbody* liveParent() const;
  // The root's body, unless the ball is its own root (nothing to hold then).
  Rigidbody* rootBody() const;
  // The strongest resistance among the bound balls of the group, and the
  // first ball that has it: that one slows the group's body, so that
  // several balls slow it once.
  struct GroupAir {
    float resistance = 0;
    const HoverBall* lead = nullptr;
  };
  GroupAir groupAir() const;

  Ref<::ButtonEvent> hub_;
};

}  // namespace bw
