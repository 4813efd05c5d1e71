#include "menus/TouchModeSwitch.h"

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "input/PlatformManager.h"

namespace bw {

BW_REFLECT(TouchModeSwitch, Component, field("touch_only", &TouchModeSwitch::touch_only).required(),
           field("desktop_only", &TouchModeSwitch::desktop_only).required(), field("touch_drawn", &TouchModeSwitch::touch_drawn).required())

void TouchModeSwitch::awake() {
  auto* platform = gameObject().getComponent<PlatformManager>();
  if (!platform) {
    Log::warning("TouchModeSwitch on \"" + gameObject().path() + "\": no PlatformManager beside it");
    return;
  }
  if (Engine::current().config().mobile) platform->control = PlatformManager::Control::Mobile;
  bool touch = platform->control == PlatformManager::Control::Mobile;
  for (auto& o : touch_only)
    if (GameObject* g = o.get()) g->setActive(touch);
  for (auto& o : desktop_only)
    if (GameObject* g = o.get()) g->setActive(!touch);
  if (touch) return;
  // Still there for the shortcuts and for pointers, only not drawn: their
  // colours stay as authored, so the tints of pressed and held states (the
  // action panel's, a button's) cannot bring them back on screen.
  for (auto& o : touch_drawn)
    if (GameObject* g = o.get())
      for (Graphic* graphic : g->getComponentsInChildren<Graphic>(true)) graphic->drawn = false;
}

}  // namespace bw
