/*
 * Turns SDL's controller events into button, axis and connection events on the engine's Input,
 * from one open pad at a time. start() must have brought up the controller layer before
 * pollEvents() reads anything; added and removed events then lead to open() and close(), and
 * instance_ filters the rest down to the pad held. In a headless run virtualPad() starts the layer
 * on demand and attaches a virtual joystick, whose input comes back through the same queue and the
 * same open().
 */
#include "engine/platform/Gamepads.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/app/Engine.h"
#include "engine/app/EngineSettings.h"
#include "engine/log/Log.h"

namespace bw {

namespace {

// SDL buttons without a counterpart here, such as paddles, come out as Count.
PadButton padButtonOf(Uint8 sdl) {
  switch (sdl) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return PadButton::Count;
  }
}

SDL_GameControllerButton sdlButtonOf(PadButton b) {
  // Indexed by PadButton's value, so the order must follow that enum; a value past the table gives
  // INVALID.
  constexpr SDL_GameControllerButton kButtons[] = {
      SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,           SDL_CONTROLLER_BUTTON_X,
      SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_BACK,        SDL_CONTROLLER_BUTTON_GUIDE,
      SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,   SDL_CONTROLLER_BUTTON_RIGHTSTICK,
      SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP,
      SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,   SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
  const auto i = static_cast<size_t>(b);
  return i < std::size(kButtons) ? kButtons[i] : SDL_CONTROLLER_BUTTON_INVALID;
}

// SDL's sticks read y down; ours read y up. Triggers go 0..32767.
float padValueOf(SDL_GameControllerAxis axis, Sint16 raw) {
  // A raw -32768 divided by 32767 lands just below -1, which the clamp brings back.
  const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  return axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY ? -v : v;
}

Sint16 sdlValueOf(PadAxis axis, float v) {
  const bool trigger = axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger;
  // A trigger has no negative half: -0.5 becomes 0 there but stays -0.5 on a stick.
  v = std::clamp(v, trigger ? 0.0f : -1.0f, 1.0f);
  // Mirrors the flip in padValueOf: 0.5 up goes to SDL as -16383 and comes back as about 0.5.
  if (axis == PadAxis::LeftY || axis == PadAxis::RightY) v = -v;
  return static_cast<Sint16>(v * 32767.0f);
}

}  // namespace

// The dead zone is stored in hundredths: 15 reaches Input as 0.15.
Gamepads::Gamepads(Engine& engine, bool headless) : engine_(engine), headless_(headless) {
  // The stored dead zone, as the settings panel keeps it.
  engine.input().setPadDeadZone(static_cast<float>(settings::deadZone.read(engine.prefs())) / 100.0f);
  // Headless runs start SDL's controller layer only for the script's pad.
  if (!headless_) start();
}

// Once up, further calls return at once, so the single SDL_QuitSubSystem in the destructor
// balances the one init. After a failure ready_ stays false and a later call tries again.
bool Gamepads::start() {
  if (ready_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::warning(std::string("gamepads unavailable: ") + SDL_GetError());
    return false;
  }
  // Pads already plugged in arrive as "device added" events on the first poll.
  ready_ = true;
  return true;
}

// Handles are closed before their device is detached, and the subsystem goes last because the
// joystick calls need it. close() still reports to Input, so the engine must outlive this object.
Gamepads::~Gamepads() {
  close();
  if (virtualJoystick_) SDL_JoystickClose(virtualJoystick_);
  if (virtualIndex_ >= 0) SDL_JoystickDetachVirtual(virtualIndex_);
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::open(int deviceIndex) {
  // While a pad is held, others are passed over; pollEvents() offers them again when the held one
  // leaves.
  if (controller_ || !SDL_IsGameController(deviceIndex)) return;
  // Headless, only the script's own pad counts.
  if (headless_ && SDL_JoystickGetDeviceInstanceID(deviceIndex) != virtualInstance_) return;
  controller_ = SDL_GameControllerOpen(deviceIndex);
  if (!controller_) {
    Log::warning(std::string("gamepad could not be opened: ") + SDL_GetError());
    return;
  }
  // An added event carries a device index, which shifts as pads come and go; the later events name
  // the pad by this instance id, so that is what is kept.
  instance_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
  const char* name = SDL_GameControllerName(controller_);
  Log::info(std::string("gamepad connected: ") + (name ? name : "unnamed"));
  engine_.input().padConnectedEvent(true);
}

void Gamepads::close() {
  if (!controller_) return;
  SDL_GameControllerClose(controller_);
  controller_ = nullptr;
  // SDL's instance ids are not negative, so -1 matches no event while no pad is held.
  instance_ = -1;
  engine_.input().padConnectedEvent(false);
  Log::info("gamepad disconnected");
}

void Gamepads::pollEvents() {
  if (!ready_) return;
  // SDL_PeepEvents gathers no input itself, so the pump must come first.
  SDL_PumpEvents();
  SDL_Event events[64];
  Input& in = engine_.input();
  for (;;) {
    // Takes only the controller range, up to 64 events at a time, until none is left; keyboard,
    // mouse and window events stay queued for the platform. A negative n, an error, ends the loop
    // too.
    const int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      const SDL_Event& e = events[i];
      switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: open(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED:
          if (e.cdevice.which == instance_) {
            close();
            // Another pad still plugged in takes over.
            for (int d = 0; d < SDL_NumJoysticks() && !controller_; ++d) open(d);
          }
          break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
          if (e.cbutton.which == instance_)
            in.padButtonEvent(padButtonOf(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
          break;
        case SDL_CONTROLLERAXISMOTION: {
          if (e.caxis.which != instance_) break;
          const auto axis = static_cast<SDL_GameControllerAxis>(e.caxis.axis);
          // The cast relies on PadAxis listing its axes in SDL's order, as virtualPad() does the
          // other way round.
          if (axis >= 0 && axis < SDL_CONTROLLER_AXIS_MAX)
            in.padAxisEvent(static_cast<PadAxis>(axis), padValueOf(axis, e.caxis.value));
          break;
        }
        default: break;
      }
    }
  }
  // Nobody else reads SDL's queue in a headless run: the raw joystick events stay unread there.
  if (headless_) SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
}

// Nothing here calls Input directly: the script's actions change SDL's virtual device, and a later
// pollEvents() picks up what follows. Connecting twice succeeds without a second device.
bool Gamepads::virtualPad(const VirtualPadAction& action) {
  using Kind = VirtualPadAction::Kind;
  if (action.kind == Kind::Connect) {
    if (virtualIndex_ >= 0) return true;
    if (!start()) return false;
    virtualIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
    if (virtualIndex_ < 0) {
      Log::warning(std::string("virtual gamepad: ") + SDL_GetError());
      return false;
    }
    virtualJoystick_ = SDL_JoystickOpen(virtualIndex_);
    // open() compares against this id to tell the script's pad from real ones in a headless run.
    virtualInstance_ = virtualJoystick_ ? SDL_JoystickInstanceID(virtualJoystick_) : -1;
    return virtualJoystick_ != nullptr;
  }
  if (virtualIndex_ < 0) {
    Log::warning("virtual gamepad: not connected (the script's \"pad connect\" comes first)");
    return false;
  }
  // controller_ is left alone: the removal event makes pollEvents() call close(), which releases
  // it and tells Input.
  if (action.kind == Kind::Disconnect) {
    SDL_JoystickClose(virtualJoystick_);
    virtualJoystick_ = nullptr;
    SDL_JoystickDetachVirtual(virtualIndex_);
    virtualIndex_ = -1;
    return true;
  }
  if (action.kind == Kind::Button)
    SDL_JoystickSetVirtualButton(virtualJoystick_, sdlButtonOf(action.button), action.down ? 1 : 0);
  else
    SDL_JoystickSetVirtualAxis(virtualJoystick_, static_cast<int>(action.axis), sdlValueOf(action.axis, action.value));
  return true;
}

}  // namespace bw
