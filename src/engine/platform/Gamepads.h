#pragma once
// Gamepads through SDL's game-controller layer: the first one plugged in
// drives the engine's Input (hot-plugging works both ways). Headless runs
// read no real pad, so a pad on the desk cannot reach a test; there the
// automation script's virtual pad (SDL's virtual joystick) is the only one.
#include <string>

#include "engine/core/EngineSystem.h"

struct _SDL_GameController;
struct _SDL_Joystick;

namespace bw {

class Engine;

class Gamepads : public EngineSystem {
 public:
  Gamepads(Engine& engine, bool headless);
  ~Gamepads() override;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Takes the controller events off SDL's queue before the platform reads it.
  void pollEvents() override;
  bool virtualPad(const VirtualPadAction& action) override;

 private:
  bool start();
  void open(int deviceIndex);
  void close();

  Engine& engine_;
  bool headless_;
  bool ready_ = false;                         // SDL's controller layer is up
  _SDL_GameController* controller_ = nullptr;  // the pad that drives Input
  int instance_ = -1;                          // its joystick instance id
  int virtualIndex_ = -1;                      // the script's virtual pad, while attached
  _SDL_Joystick* virtualJoystick_ = nullptr;
  int virtualInstance_ = -1;
};

}  // namespace bw
