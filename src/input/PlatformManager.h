#pragma once
// The input switch: one movement vector and one look vector for desktop and
// touch play. The player, the camera smoothing, the gravity gun and the car
// input ask it and never read the devices themselves. Sits on the same
// scene object as the GUIManager, whose controller type picks the car's
// pedals over the joystick.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace bw {

class Joystick;
class TouchPad;
class CarControl;

class PlatformManager : public Component {
  BW_COMPONENT(PlatformManager)

 public:
  // The input mode of the scene.
  enum class Control { Pc = 0, Mobile = 1 };

  Control control = Control::Pc;
  Ref<Joystick> joystick;      // movement source in the Mobile mode
  Ref<TouchPad> touchpad;      // look source in the Mobile mode
  Ref<CarControl> car_control;  // driving source in the Mobile mode
  bool inverseY = false;       // inverts the vertical look axis

  // Movement: x right (strafe or steering), y forward (walk or throttle).
  // `raw` picks the unsmoothed desktop axes.
  Vec2 Move(bool raw) const;
  // Look: x the rightward movement of mouse or finger, y its upward movement
  // times -1 (times +1 with inverseY), in the units of the "Mouse X" axis
  // (0.1 a pixel); the pad's pixels are first scaled to a 1280-pixel-wide
  // screen, so a swipe across any touch screen is a 1280-pixel mouse move.
  Vec2 Rotation() const;

  void awake() override;

 private:
  Ref<Component> gui_manager;  // the HUD, taken from our own scene object at creation
};
BW_ENUM_RANGE(PlatformManager::Control, Pc, Mobile);

}  // namespace bw
