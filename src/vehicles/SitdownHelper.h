#pragma once
// The seats' shared pieces in a map scene: the sit button, the chase camera,
// the player, and whether the player sits. One per map, on the services
// object beside the GUIManager, which it takes from there at creation.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class CarCamera;
class Sitdown;

class SitdownHelper : public Component {
  BW_COMPONENT(SitdownHelper)

 public:
  Ref<CarCamera> car_camera;   // the chase camera; its object is inactive while nobody drives
  Ref<GameObject> sit_button;  // the HUD's sit / stand button
  Ref<GameObject> player;      // the player object
  bool sit = false;            // the player is seated
  Ref<GameObject> last_vehicle;  // the seat whose volume the player entered last

  // Bound to the sit button, the one way in and out: sits down in the
  // nearest seat of the scene, or stands up when seated. The button's
  // caption says which: "Sit", and while seated "Get out" (a car) or
  // "Stand up" (a chair).
  void SitDown();
  // Shows or hides the sit button.
  void ActiveButton(bool active);

  Sitdown* lastSitdown() const { return last_sitdown.get(); }
  // A disabled occupied seat hands the player back (on foot).
  void seatLost(Sitdown& seat);

  void awake() override;

 private:
  void showCaption();

  Ref<Sitdown> last_sitdown;     // the occupied seat
  Ref<Component> gui_manager;   // the HUD, from our own object
};

}  // namespace bw
