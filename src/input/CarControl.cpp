/*
 * Ramps x over time from the left and right flags, while the pedals and hand brake set y and
 * hand_brake at once. The button events only change state; update() does the steering ramp, scaled
 * by the frame time.
 */
#include "input/CarControl.h"

#include "engine/app/Engine.h"

namespace bw {

BW_REFLECT(CarControl, Component, field("x", &CarControl::x), field("y", &CarControl::y),
           field("turn_speed", &CarControl::turn_speed), field("left", &CarControl::left),
           field("right", &CarControl::right), op("DownLeft", &CarControl::DownLeft),
           op("UpLeft", &CarControl::UpLeft), op("DownRight", &CarControl::DownRight),
           op("UpRight", &CarControl::UpRight), op("DownForward", &CarControl::DownForward),
           op("UpForward", &CarControl::UpForward), op("DownBack", &CarControl::DownBack),
           op("UpBack", &CarControl::UpBack), field("hand_brake", &CarControl::hand_brake),
           op("DownHandBrake", &CarControl::DownHandBrake), op("UpHandBrake", &CarControl::UpHandBrake))

void CarControl::update() {
  const float dt = Engine::current().time().deltaTime();
  if (left) x = moveTowards(x, -1.0f, dt * turn_speed);
  // After the left ramp, so holding both leaves x nearly where it was.
  if (right) x = moveTowards(x, 1.0f, dt * turn_speed);
  // Centring runs 2 units per second faster than steering: with turn_speed 7 and a 0.02 s frame, x
  // falls from 1 to 0.82.
  if (!left && !right) x = moveTowards(x, 0.0f, dt * (turn_speed + 2.0f));
}

}  // namespace bw
