/*
 * Passes the player's movement and hand brake to the car each frame while its seat is occupied.
 */
#include "vehicles/CarInput.h"

#include "services/ScriptHelper.h"
#include "engine/vehicle/CarController.h"
#include "input/CarControl.h"
#include "input/PlatformManager.h"
#include "vehicles/Sitdown.h"

namespace bw {

BW_REFLECT(CarInput, Component, field("sit_down", &CarInput::sit_down),
           field("car_controller", &CarInput::car_controller))

void CarInput::update() {
  Sitdown* seat = sit_down.get();
  CarController* car = car_controller.get();
  // A free seat sends nothing, not even zeros; Sitdown::StandUp clears the last input with its own
  // Move(0, 0, 0, 0).
  if (!seat || !seat->sit || !car) return;
  ScriptHelper* services = ScriptHelper::Instance();
  PlatformManager* platform = services ? services->platform_manager.get() : nullptr;
  if (!platform) return;
  const Vec2 v = platform->Move(false);
  // The driving panel's hand brake (Space on the desktop).
  const CarControl* panel = platform->car_control.get();
  const float handBrake = panel ? panel->hand_brake : 0.0f;
  // v.y goes in twice: a movement of (0.5, -1) becomes Move(0.5, -1, -1, handBrake).
  car->Move(v.x, v.y, v.y, handBrake);
}

}  // namespace bw
