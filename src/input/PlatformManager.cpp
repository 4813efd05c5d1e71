/*
 * Gives the rest of the game one movement vector and one look vector, from the desktop axes or
 * from the touch controls as `control` says at each call. The HUD component is looked up once in
 * awake and consulted only for touch movement, where its controller type picks the car's control
 * over the joystick. No reading is kept between calls, so a change of mode or of HUD controller
 * shows at the next one.
 */
#include "input/PlatformManager.h"

#include "engine/app/Engine.h"
#include "input/CarControl.h"
#include "input/Joystick.h"
#include "input/TouchPad.h"
#include "services/HudState.h"

namespace bw {

BW_REFLECT(PlatformManager, Component, field("control", &PlatformManager::control),
           field("joystick", &PlatformManager::joystick).required(), field("touchpad", &PlatformManager::touchpad).required(),
           field("car_control", &PlatformManager::car_control).required(), field("inverseY", &PlatformManager::inverseY),
           field("gui_manager", &PlatformManager::gui_manager))

namespace {
// The look pad gives pixels; the look takes the mouse's axis units. A swipe
// across the whole screen turns as far as a mouse moved across a screen this
// wide, whatever the touch screen's width.
constexpr float kReferenceScreenWidth = 1280.0f;  // pixels

float padToMouseUnits() {
  const float width = Engine::current().input().screenSize().x;
  // A 2560-pixel screen gives 0.5, so a full swipe counts as 1280 pixels; a width of 0 falls back
  // to 1 instead of dividing by it.
  const float pixelsToReference = width > 0.0f ? kReferenceScreenWidth / width : 1.0f;
  return Input::kMouseAxisScale * pixelsToReference;
}
}  // namespace

void PlatformManager::awake() { gui_manager.reset(HudState::componentOn(gameObject())); }

Vec2 PlatformManager::Move(bool raw) const {
  switch (control) {
    case Control::Pc: {
      const Input& in = Engine::current().input();
      return raw ? Vec2{in.getAxisRaw("Horizontal"), in.getAxisRaw("Vertical")}
                 : Vec2{in.getAxis("Horizontal"), in.getAxis("Vertical")};
    }
    case Control::Mobile:
      const HudState* hud = componentCast<HudState>(gui_manager.get());
      if (hud && hud->controllerType() == Controller_Type::Car) {
        return car_control ? Vec2{car_control->x, car_control->y} : Vec2{};
      }
      // The stick moves in the ground plane, so its z is the forward part and becomes y.
      return joystick ? Vec2{joystick->joydelta.x, joystick->joydelta.z} : Vec2{};
  }
  return {};
}

Vec2 PlatformManager::Rotation() const {
  const float s = inverseY ? 1.0f : -1.0f;
  switch (control) {
    case Control::Pc: {
      const Input& in = Engine::current().input();
      return {in.getAxis("Mouse X"), in.getAxis("Mouse Y") * s};
    }
    case Control::Mobile:
    {
      if (!touchpad) return {};
      const Vec2 pixels = touchpad->movement();
      const float k = padToMouseUnits();
      return {pixels.x * k, pixels.y * s * k};
    }
  }
  return {};
}

}  // namespace bw
