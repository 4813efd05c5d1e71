#pragma once
// A key-driven animated character. While its animator's layer 0 is in
// "Locomotion", "Jump" or "Idle", W A S D move it at once along the world's
// axes (W +z, S −z, A −x, D +x; several keys add up) and turn it to face the
// pressed direction; in any state the mouse buttons, Space, X, Z and 1 to 3
// fire the animator's triggers (the mouse buttons not while a menu frees the
// cursor on the desktop). Those keys are its own while it is in use: the
// map's own readers of them (Z takes back, X turns gravity, the digits press
// the keypad) do not see them. On a touch screen the stick stands for the
// direction keys. It needs an Animator with the "Walker" controller's
// parameters on the same object.
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Animator;
class Input;

class CharacterControllerSimple : public Component {
  BW_COMPONENT(CharacterControllerSimple)

 public:
  float speed = 3;  // m/s along each pressed axis

  // The heading rule for the held direction keys: the yaw in degrees the
  // character faces, or a negative number when no direction key is held.
  // (W 0, D 90, S 180, A 270, W+D 45, W+A 315, W+A+D 157.5, ...)
  struct Heading {
    float sum = 0;  // c
    int count = 0;  // d
    float yaw() const { return count > 0 ? sum / static_cast<float>(count) : -1.0f; }
  };
  static Heading headingFor(bool w, bool a, bool s, bool d);
  // The debug line written when it turns: "(0.0, 157.5, 0.0) 315 2".
  static std::string headingLine(const Heading& h);

  void start() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void fireTriggers(const Input& input, Animator& anim);

  int keys_ = 0;  // the reservation of its trigger keys
  Ref<Animator> animator;  // from our own object, on the first frame
};

}  // namespace bw
