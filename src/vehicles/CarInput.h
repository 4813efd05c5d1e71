#pragma once
// Feeds a car's controller from the scene's movement vector while its seat
// is occupied: x steers, y forward accelerates, y backward brakes and then
// reverses. The hand brake comes from the driving panel. A free seat's car
// gets nothing.
#include "engine/scene/Component.h"

namespace bw {

class CarController;
class Sitdown;

class CarInput : public Component {
  BW_COMPONENT(CarInput)

 public:
  Ref<Sitdown> sit_down;             // the car's seat
  Ref<CarController> car_controller;  // the car's drive

  void update() override;
};

}  // namespace bw
