#pragma once
// A dynamite charge: a free object that explodes a set time after its
// numbered button is pressed, throwing every nearby rigid body away from it
// and removing itself. Each frame the button is held starts one more
// countdown; the first to end explodes the charge and the others end with it.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class ButtonEvent;

namespace bw {

class Text;

// What the parameter panel gives the next charges placed.
struct DynamiteSettings {
  BW_RECORD(DynamiteSettings)
  int button = 0;
  float time = 3;  // seconds
  Ref<Text> time_text;  // the panel's label of `time`; may be unset
};

class Dynamite : public Component {
  BW_COMPONENT(Dynamite)

 public:
  int butNum = 0;
  float time = 3;      // seconds of game time from the press to the blast
  float force = 0;     // explosion impulse at the centre, N·s; set in the template
  float radius = 0;    // m; set in the template
  Ref<GameObject> explosion_particle;  // the effect template, cloned at the blast

  // Handler of the hub's PressButton.
  void ExplodeEvent(int button);
  // The countdown and the blast.
  Routine Explode();

  bool exploded() const { return destroy; }

  void start() override;
  void onDisable() override;

 private:
  void blast();

  bool destroy = false;  // exploded: no new countdown starts
  Ref<::ButtonEvent> hub_;
};

}  // namespace bw
