#pragma once
// What the layers below the HUD ask of it and tell it: what the player
// controls, and whether the pause menu is on screen (behind it, the keys
// that change the world or the hand do nothing: they are letters of the
// save name). The scene's GUIManager answers; the input switch, the seats,
// the undo keys and the gravity key reach it through this, so that none of
// them needs the HUD itself.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

// What the player controls: on foot, or seated in a chair or a car.
enum class Controller_Type { Player = 0, Car = 1 };
BW_ENUM_RANGE(Controller_Type, Player, Car);

class HudState {
 public:
  virtual Controller_Type controllerType() const = 0;
  // The seats tell when the player sits down (Car) and stands up (Player).
  virtual void ChangeController(Controller_Type t) = 0;
  virtual bool pauseMenuOpen() const = 0;

  // The HUD on `obj` (the services object carries it), or null.
  static Component* componentOn(const GameObject& obj);
  // The scene's HUD: the service locator's `gui_manager`, or null.
  static HudState* ofScene();
  // The scene HUD's pauseMenuOpen (false in a scene without a HUD).
  static bool scenePauseMenuOpen();

 protected:
  ~HudState() = default;
};

}  // namespace bw
