/*
 * Turns pointer events into a direction in joydelta and a knob position. A press sets the centre
 * and shows the knob, drags update the direction, and a release zeroes it at once but leaves the
 * knob to the next update().
 */
#include "input/Joystick.h"

namespace bw {

BW_REFLECT(Joystick, Component, field("auto", &Joystick::auto_), field("radius", &Joystick::radius),
           field("JoyModel", &Joystick::JoyModel), field("joydelta", &Joystick::joydelta),
           field("currpos", &Joystick::currpos), field("touch", &Joystick::touch),
           field("startpos", &Joystick::startpos), field("returnJoystick", &Joystick::returnJoystick))

void Joystick::start() { startpos = transform().position(); }

void Joystick::pointerDown(Vec2 position) {
  if (auto_) startpos = {position.x, position.y, 0};
  if (JoyModel) {
    JoyModel->setActive(true);
    moveKnob(position);  // under the finger, not clamped until the first drag
  }
  currpos = {};
  // Cancels a release still waiting for update(), which would otherwise hide or recentre the knob
  // under the new finger.
  returnJoystick = false;
  touch = true;
}

void Joystick::drag(Vec2 position) {
  const Vec2 centre{startpos.x, startpos.y};
  currpos = centre + Vec2::clampMagnitude(position - centre, radius);
  // With centre (100, 100), radius 100 and a finger at (400, 500), currpos is (160, 180) and
  // joydelta (0.6, 0, 0.8).
  joydelta = Vec3{currpos.x - centre.x, 0, currpos.y - centre.y}.normalized();
  moveKnob(currpos);
}

void Joystick::pointerUp() {
  returnJoystick = true;
  joydelta = {};
  currpos = {};
  touch = false;
}

void Joystick::update() {
  if (!returnJoystick) return;
  if (JoyModel) {
    if (auto_)
      JoyModel->setActive(false);
    else
      JoyModel->transform().setPosition(startpos);
  }
  returnJoystick = false;
}

void Joystick::moveKnob(Vec2 position) {
  if (JoyModel) JoyModel->transform().setPosition({position.x, position.y, 0});
}

}  // namespace bw
