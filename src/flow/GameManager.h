#pragma once
// The map scene's game manager: the pause state (clock, look, cursor) and
// spawning catalogue objects in front of the player. Reached through
// `game_manager` of ScriptHelper::Instance().
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class PlayerControllerRigidbody;
class ToolGun;
class BackManager;

class GameManager : public Component {
  BW_COMPONENT(GameManager)

 public:
  // Set in the scene.
  Ref<PlayerControllerRigidbody> playerController;
  Ref<ToolGun> toolGun;  // whose mode the tool menu sets; not used here
  Ref<BackManager> back_manager;
  // True while the pause menu or the tool menu has paused the game.
  bool pause = false;

  // Toggles the pause state. Pausing stops the clock only when `pause_time`
  // is true; resuming always sets the time scale to 1. On the desktop the
  // cursor is freed while paused.
  void Pause(bool pause_time);
  // Enables or disables the player's look.
  void RotateCamera(bool rotate);
  // The chair or car (its body's object) the player now sits in, or null
  // once on foot again; the seats tell.
  void SetRide(GameObject* ride) { ride_.reset(ride); }
  // Clones `templateObject` in front of the player, at the first surface along the line
  // of sight within the spawn distance or at its end, aligned with the world
  // axes, named exactly like the template and recorded in the undo history.
  // While the player sits (see SetRide), the line of sight is the view in
  // use (a car's chase camera, a chair's own view) and the spawn distance
  // counts from the far side of the ride, past which the line looks.
  // Returns the clone (null, logged, when there is nothing to clone).
  GameObject* Buld(GameObject* templateObject);
  // The same for the template of that name in the template store (what the
  // automation script and UI events can call).
  GameObject* Buld(const std::string& templateName);
  // Spawn distance in metres: the largest (s.x k.x + s.y k.y + s.z k.z) / 1.7
  // over the active meshes below `gm` (s the mesh's bounding box, k the local
  // scale of the object carrying it), at least 3.
  float DistanceObjectTest(GameObject* gm) const;

  void start() override;
  void update() override;

 private:
  // On the desktop the cursor is free (and shown) exactly while a menu or
  // the death panel wants the mouse; otherwise it is locked for the look.
  void applyCursor();
  void BuldByName(std::string templateName) { Buld(templateName); }
  // How far along `forward` from `origin` the ride reaches, metres.
  static float farSideOf(const GameObject& ride, const Vec3& origin, const Vec3& forward);
  Ref<GameObject> player_camera;  // copied from the player's camera on the first frame
  Ref<GameObject> ride_;          // what the player sits in, or none
};

}  // namespace bw
