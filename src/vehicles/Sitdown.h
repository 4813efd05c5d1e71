#pragma once
// A seat: every chair and every car carries one, with a trigger volume around
// it. Walking into the volume shows the HUD's sit button; the scene's
// SitdownHelper seats the player in the nearest seat and stands the player up
// again. While someone sits, the player's body is switched off: a chair shows
// its own camera, a car hands the view to the chase camera and runs its
// engine sound.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class CarController;
class CarEngineAudio;
class SitdownHelper;

class Sitdown : public Component {
  BW_COMPONENT(Sitdown)

 public:
  // The first letter of the chair's name is the Cyrillic Es (U+0421), as the
  // data files bind it.
  enum class Type { Сhair = 0, Car = 1 };

  Type seat_type = Type::Сhair;  // data key "type"
  Ref<GameObject> camera;              // a chair's own view; active only while someone sits
  Ref<CarController> car_controller;   // cars only
  Ref<CarEngineAudio> car_audio;       // cars only
  bool sit = false;                    // occupied

  // Called by SitdownHelper.
  void Sit();
  void StandUp();

  // Where the player stands after leaving this seat: 1.5 m to its right, 2 m above it.
  Vec3 standingPoint() const;

  void start() override;
  void onDisable() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  SitdownHelper* helper() const;
  GameObject* playerObject() const;
  void restorePlayer();

  Ref<GameObject> player;              // from the helper, on the first frame
  Ref<SitdownHelper> sitdown_helper;   // the scene's, on the first frame
};
BW_ENUM_RANGE(Sitdown::Type, Сhair, Car);

}  // namespace bw
