/*
 * Finds the HUD by its interface, on a given object or through the scene's service locator.
 */
#include "services/HudState.h"

#include "services/ScriptHelper.h"

namespace bw {

Component* HudState::componentOn(const GameObject& obj) {
  // Components already marked destroyed are passed over, so the first live HUD is returned.
  for (const auto& c : obj.components())
    if (!c->isDestroyed() && componentCast<HudState>(c.get())) return c.get();
  return nullptr;
}

HudState* HudState::ofScene() {
  ScriptHelper* helper = ScriptHelper::Instance();
  return helper ? componentCast<HudState>(helper->gui_manager.component()) : nullptr;
}

bool HudState::scenePauseMenuOpen() {
  const HudState* hud = ofScene();
  return hud && hud->pauseMenuOpen();
}

}  // namespace bw
