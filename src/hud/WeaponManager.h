#pragma once
// Switches between the weapons in hand on key Y, or through WeaponChange
// bound to an on-screen button: cycles through the available weapons,
// enables the matching gun and tells the action panel which gun is in hand.
// Never while the gravity gun holds an object: the gun's caption then says
// why.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class RightPanel;
class GraviPushka;
class ToolGun;

class WeaponManager : public Component {
  BW_COMPONENT(WeaponManager)

 public:
  // ---- set in the scene ----
  // The weapon models: index 0 the gravity gun, index 1 the tool gun.
  std::vector<Ref<GameObject>> weapons;
  // haveWeapons[i]: weapon i is available.
  std::vector<bool> haveWeapons;
  Ref<RightPanel> right_panel;
  Ref<GraviPushka> gravi_gun;
  Ref<ToolGun> tool_gun;

  // ---- state ----
  int numberWeapon = 0;  // the weapon in hand

  void WeaponChange();
  void update() override;

 private:
  bool available(int index) const;
};

}  // namespace bw
