#pragma once
// The touch steering buttons and pedals of the HUD's driving panel. Its
// (x, y) is the movement vector on touch screens while the player drives.
#include "engine/scene/Component.h"

namespace bw {

class CarControl : public Component {
  BW_COMPONENT(CarControl)

 public:
  float x = 0;  // steering, -1 full left .. 1 full right, ramped
  float y = 0;  // -1 back pedal, 0, or 1 forward pedal
  float turn_speed = 7;  // steering ramp, units of x per second
  float hand_brake = 0;  // 1 while the hand-brake button is held (Space on the desktop), else 0

  // Bound to the pointer-down / pointer-up events of the panel's buttons.
  void DownLeft() { left = true; }
  void UpLeft() { left = false; }
  void DownRight() { right = true; }
  void UpRight() { right = false; }
  void DownForward() { y = 1; }
  void UpForward() { y = 0; }
  void DownBack() { y = -1; }
  void UpBack() { y = 0; }
  void DownHandBrake() { hand_brake = 1; }
  void UpHandBrake() { hand_brake = 0; }

  void update() override;

 private:
  bool left = false;
  bool right = false;
};

}  // namespace bw
