#pragma once
// The engine sound of a car: a looping clip on an AudioSource whose pitch
// follows the car's revolutions and whose volume follows the throttle.
// Silent until StartSound, silent again after StopSound.
#include "engine/scene/Component.h"

namespace bw {

class AudioSource;
class CarController;

class CarEngineAudio : public Component {
  BW_COMPONENT(CarEngineAudio)

 public:
  Ref<CarController> car;    // whose revolutions and throttle it follows; set in the template
  Ref<AudioSource> source;   // the looping engine clip; set in the template
  float lowPitch = 0.7f;     // at idle
  float highPitch = 2.2f;    // at the top of a gear
  float idleVolume = 0.35f;  // with the foot off the throttle
  float fullVolume = 1.0f;   // at full throttle

  void StartSound();
  void StopSound();

  void update() override;
  void onDisable() override;

 private:
  void follow();
  bool running_ = false;
};

}  // namespace bw
