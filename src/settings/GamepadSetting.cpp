/*
 * Passes the dead zone between the slider, the preferences and the input system. The preference
 * holds whole percent, the input system gets a fraction.
 */
#include "settings/GamepadSetting.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/Gamepads.h"
#include "engine/ui/Slider.h"

namespace bw {

BW_REFLECT(GamepadSetting, Component, field("dead_zone_slider", &GamepadSetting::dead_zone_slider),
           op("SetDeadZone", &GamepadSetting::SetDeadZone))

void GamepadSetting::start() {
  // The slider's own event shows the value beside it and stores nothing new.
  const int stored = Engine::current().prefs().getInt(Gamepads::kDeadZonePref, 20);
  if (Slider* slider = dead_zone_slider.get()) slider->setValue(static_cast<float>(stored));
}

void GamepadSetting::SetDeadZone(float percent) {
  if (!std::isfinite(percent)) {
    Log::warning("GamepadSetting: a dead zone that is not a number is refused");
    return;
  }
  // Clamping first keeps the rounding within an int's range; 12.5 becomes 13, and 60 becomes 50.
  const int whole = static_cast<int>(std::lround(std::clamp(percent, 0.0f, 50.0f)));
  Engine& engine = Engine::current();
  // The fallback 20 matches start's, so choosing 20 with nothing stored writes nothing; the input
  // system is still set below.
  if (engine.prefs().getInt(Gamepads::kDeadZonePref, 20) != whole) engine.prefs().setInt(Gamepads::kDeadZonePref, whole);
  engine.input().setPadDeadZone(static_cast<float>(whole) / 100.0f);
}

}  // namespace bw
