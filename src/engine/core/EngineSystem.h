#pragma once
// The interface of a platform or engine subsystem hooked into the frame. It
// stands apart from the engine so that a system (physics, UI, particles)
// can be one without knowing the engine: only forward declarations here.
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace bw {

enum class PadButton;
enum class PadAxis;

// What the automation script does to its virtual gamepad.
struct VirtualPadAction {
  enum class Kind { Connect, Disconnect, Button, Axis } kind;
  PadButton button{};
  bool down = false;
  PadAxis axis{};
  float value = 0;  // sticks -1..1 with y up, triggers 0..1
};

class GameObject;
class Scene;
class SceneDrawLists;

class EngineSystem {
 public:
  // Leaves the current engine's list, so that a system that goes first is never called.
  virtual ~EngineSystem();
  virtual void pollEvents() {}
  virtual void dispatchUi(Scene&) {}
  virtual void fixedStep(Scene&, float /*dt*/) {}
  virtual void render(Scene&) {}
  virtual void audio(Scene&) {}
  virtual void onSceneLoaded(Scene&) {}
  virtual void onSceneUnloading(Scene&) {}
  // Screen point (pixels, origin bottom left) of a UI element, for the
  // automation script's `click`; nullopt when this system does not know it.
  virtual std::optional<Vec2> screenPointOf(GameObject&) { return std::nullopt; }
  // Adds this system's overlay or particles to the scene's draw lists; called
  // once a drawn frame by whatever draws the scene, before it draws.
  virtual void addDrawLists(Scene&, SceneDrawLists&) {}
  // Writes the last rendered frame as PNG; false when this system cannot.
  virtual bool screenshot(const std::string& /*path*/) { return false; }
  // Opens an outside web page in the user's browser; false when this system cannot.
  virtual bool openUrl(const std::string& /*url*/) { return false; }
  // Works the script's virtual gamepad; false when this system has none.
  virtual bool virtualPad(const VirtualPadAction& /*action*/) { return false; }
};

}  // namespace bw
