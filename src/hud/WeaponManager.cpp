/*
 * Steps numberWeapon to the next available index on key Y or a direct call, then brings guns,
 * panel and models into line with it. Both guns are disabled before the matching one is enabled,
 * so two are never left on together. Only a switch applies numberWeapon here; its starting value
 * is not acted on.
 */
#include "hud/WeaponManager.h"

#include "hud/GUIManager.h"
#include "hud/RightPanel.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "tools/GraviPushka.h"
#include "tools/ToolGun.h"

namespace bw {

BW_REFLECT(WeaponManager, Component,
           field("weapons", &WeaponManager::weapons),
           field("haveWeapons", &WeaponManager::haveWeapons),
           field("right_panel", &WeaponManager::right_panel).required(),
           field("gravi_gun", &WeaponManager::gravi_gun),
           field("tool_gun", &WeaponManager::tool_gun),
           field("numberWeapon", &WeaponManager::numberWeapon),
           op("WeaponChange", &WeaponManager::WeaponChange))

void WeaponManager::update() {
  // Behind the pause menu Y is a letter of the save name.
  if (GUIManager::scenePauseMenuOpen()) return;
  const Input& input = Engine::current().input();
  // Ctrl+Y is redo, not a weapon switch.
  const bool ctrl = input.getKey(Key::LeftControl) || input.getKey(Key::RightControl) ||
                    input.getKeyDown(Key::LeftControl) || input.getKeyDown(Key::RightControl);
  if (input.getKeyDown(Key::Y) && !ctrl) WeaponChange();
}

// An index past the end of haveWeapons counts as not available, so that list may be shorter than
// weapons.
bool WeaponManager::available(int index) const {
  return index >= 0 && index < static_cast<int>(haveWeapons.size()) && haveWeapons[static_cast<size_t>(index)];
}

void WeaponManager::WeaponChange() {
  if (gravi_gun && !gravi_gun->nullObject()) {
    // No switching while an object is held; the gun's caption says why.
    gravi_gun->RefuseSwitch();
    return;
  }
  int count = static_cast<int>(weapons.size());
  bool any = false;
  for (int i = 0; i < count; ++i) any = any || available(i);
  if (!any) {
    // A scene without an available weapon would cycle for ever.
    Log::warning("WeaponManager on \"" + gameObject().path() + "\": no available weapon among " +
                 std::to_string(count));
    return;
  }
  // With three weapons and haveWeapons true, false, true, index 0 skips 1 and stops at 2; from 2
  // the step to 3 wraps to 0. If only the current weapon is available, the loop comes back to it.
  do {
    numberWeapon += 1;
    if (numberWeapon >= count) numberWeapon = 0;
  } while (!available(numberWeapon));

  if (gravi_gun) gravi_gun->setEnabled(false);
  if (tool_gun) tool_gun->setEnabled(false);
  // Indices above 1 have no gun here, so both stay disabled.
  if (numberWeapon == 1) {
    if (right_panel) right_panel->mode = RightPanel::Mode::ToolGun;
    if (tool_gun) tool_gun->setEnabled(true);
  } else if (numberWeapon == 0) {
    if (right_panel) right_panel->mode = RightPanel::Mode::GravityGun;
    if (gravi_gun) gravi_gun->setEnabled(true);
  }
  for (int i = 0; i < count; ++i)
    if (i != numberWeapon)
      if (GameObject* w = weapons[static_cast<size_t>(i)].get()) w->setActive(false);
  // Shown after the others are hidden, so an object listed at two indices still ends up visible.
  if (GameObject* w = weapons[static_cast<size_t>(numberWeapon)].get()) w->setActive(true);
}

}  // namespace bw
