#pragma once
// A thruster: an attachment that pushes or pulls the weld group it hangs on
// while one of its two numbered buttons is held. It has no rigid body of its
// own; it adds its force to the group root's body at its own position, so an
// off-centre thruster also turns the group. It listens to the scene's
// numbered-button hub from its first frame on.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class ButtonEvent;

namespace bw {

class Rigidbody;
class ParticleSystem;
class AudioSource;
class Text;

// What the parameter panel gives the next thrusters placed.
struct ThrusterSettings {
  BW_RECORD(ThrusterSettings)
  // The force slider's range on the Settings page, newtons: a thruster
  // read from a save is held to it.
  static constexpr float kMinForce = 100, kMaxForce = 20000;
  int push_button = 1;
  int pull_button = 2;
  float force = 1000;  // newtons
  Ref<Text> force_text;  // the panel's label of `force`; may be unset
};

class Thruster : public Component {
  BW_COMPONENT(Thruster)

 public:
  int push_button = 0;
  int pull_button = 0;
  float force = 0;  // newtons
  Ref<Rigidbody> rig;             // the body it drives: its group root's
  Ref<ParticleSystem> fire;       // the flame; set in the template
  Ref<AudioSource> audio_source;  // its own thrust sound, taken on the first frame

  // Handlers of the hub's PressButton (every frame a button is held) and
  // UpButton (on release).
  void Push(int button);
  void NotPush(int button);
  void Pull(int button);
  void NotPull(int button);
  // Finds the group root's body again (after a weld or its undo).
  void ResetRigdbodyParent();
  static GameObject* GetParentObject(GameObject* part);

  // A mass counts as about the reference mass (kg) by the engine's
  // approximate float equality.
  static bool massIsAbout(float mass, float reference);

  void start() override;
  void fixedUpdate() override;
  void onDisable() override;

 private:
  // The body in `rig` while it lives and is not being removed this frame.
  Rigidbody* liveRig() const;
  void thrust(float newtons);
  float pushNewtons(const Rigidbody& body) const;
  float pullNewtons(const Rigidbody& body) const;

  // A press drives every physics step of the frame after it, however many
  // that frame has, so a held thruster pushes with its force at any frame
  // rate (a force added once a frame would count once per physics step).
  static constexpr long long kNotPressed = -2;
  long long pushFrame_ = kNotPressed, pullFrame_ = kNotPressed;  // frame count at the last press

  Ref<::ButtonEvent> hub_;  // where it subscribed; unset while inert

  // Where it pushes from and along, in the frame of its body's object. A
  // flying group moves every thruster on it each step; these stay while
  // nothing between the thruster and that object changes.
  struct Mount {
    const Transform* base = nullptr;
    uint64_t chainVersion = 0;  // of the links from the thruster up to `base`
    Vec3 point, direction;
  };
  Mount mount_;
};

}  // namespace bw
