/*
 * Ties a slider to the stored dead zone: awake sets the slider's range, start shows the stored
 * percentage on it, and SetDeadZone checks, limits and rounds a new value before storing it.
 */
#include "settings/GamepadSetting.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Engine.h"
#include "engine/app/EngineSettings.h"
#include "engine/log/Log.h"
#include "engine/ui/Slider.h"

namespace bw {

BW_REFLECT(GamepadSetting, Component, field("dead_zone_slider", &GamepadSetting::dead_zone_slider),
           op("SetDeadZone", &GamepadSetting::SetDeadZone))

void GamepadSetting::awake() {
  if (Slider* slider = dead_zone_slider.get()) {
    slider->minValue = static_cast<float>(settings::deadZone.min);
    slider->maxValue = static_cast<float>(settings::deadZone.max);
  }
}

void GamepadSetting::start() {
  // The slider's own event shows the value beside it and stores nothing new.
  const int stored = settings::deadZone.read(Engine::current().prefs());
  if (Slider* slider = dead_zone_slider.get()) slider->setValue(static_cast<float>(stored));
}

void GamepadSetting::SetDeadZone(float percent) {
  // Tested first because clamp does not stop a NaN, and lround has no defined result for one.
  if (!std::isfinite(percent)) {
    Log::warning("GamepadSetting: a dead zone that is not a number is refused");
    return;
  }
  // Limiting comes before rounding, so a huge float never reaches the integer conversion; within
  // the range, 12.5 is kept as 13.
  const float held = std::clamp(percent, static_cast<float>(settings::deadZone.min), static_cast<float>(settings::deadZone.max));
  settings::deadZone.store(Engine::current().prefs(), static_cast<int>(std::lround(held)));
}

}  // namespace bw
