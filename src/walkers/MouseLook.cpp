/*
 * Lets the mouse steer unless the platform is Pc and the cursor is unlocked; without a
 * ScriptHelper or platform manager it steers.
 */
#include "walkers/MouseLook.h"

#include "core/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "input/PlatformManager.h"

namespace bw {

bool mouseSteersBody() {
  ScriptHelper* services = ScriptHelper::Instance();
  PlatformManager* platform = services ? services->platform_manager.get() : nullptr;
  if (!platform || platform->control != PlatformManager::Control::Pc) return true;
  return Engine::current().input().cursorLocked();
}

}  // namespace bw
