/*
 * Registers three settings during static initialisation; two carry a callback that passes the
 * value to the current engine, or does nothing when there is none.
 */
#include "engine/app/EngineSettings.h"

#include "engine/app/Engine.h"

namespace bw::settings {

const Setting& quality = SettingRegistry::add({
    .key = "QualityLevel",
    .defaultValue = 4,
    .min = 0,
    .max = Engine::kQualityLevels - 1,
    .label = "Quality",
    .apply = [](int level) {
      if (Engine* engine = Engine::currentOrNull()) engine->chooseQualityLevel(level);
    },
});

// Engine::startQuality checks that the key exists before reading it, so this default of 0 never
// forces the lowest level.
const Setting& measuredQuality = SettingRegistry::add({
    .key = "QualityLevelMeasured",
    .defaultValue = 0,
    .min = 0,
    .max = Engine::kQualityLevels - 1,
});

const Setting& deadZone = SettingRegistry::add({
    .key = "GamepadDeadZone",
    .defaultValue = 20,
    .min = 0,
    .max = 50,
    .label = "Dead zone",
    .suffix = " %",
    .apply = [](int percent) {
      // Whole percent becomes a fraction: 20 gives 0.2.
      if (Engine* engine = Engine::currentOrNull()) engine->input().setPadDeadZone(static_cast<float>(percent) / 100.0f);
    },
});

}  // namespace bw::settings
