#pragma once
// The map scene's service locator: one per map scene, on a scene object. Its
// static Instance lets any component reach the scene's managers from its
// first frame on (never at creation: the locator of a freshly loaded scene
// sets itself in its own awake).
#include "engine/scene/Component.h"

// The keypad hub lives outside the bw namespace.
class ButtonEvent;

namespace bw {

class GameManager;
class GUIManager;
class PlatformManager;
class Parameter;
class SitdownHelper;

class ScriptHelper : public Component {
  BW_COMPONENT(ScriptHelper)

 public:
  // All six are set in the scene.
  Ref<GameManager> game_manager;
  Ref<GUIManager> gui_manager;
  Ref<PlatformManager> platform_manager;
  Ref<Parameter> parameter;
  Ref<::ButtonEvent> button_event;
  Ref<SitdownHelper> sitdown_helper;

  // The locator of the scene that is running; null before any map scene has
  // created one and once the last one has been destroyed (the handle is weak,
  // so it never dangles across a scene change).
  static ScriptHelper* Instance() { return instance_.get(); }

  void awake() override;

 private:
  static Ref<ScriptHelper> instance_;
};

}  // namespace bw
