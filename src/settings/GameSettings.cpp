/*
 * Registers both settings during static initialisation and keeps references to them for the rest
 * of the program.
 */
#include "settings/GameSettings.h"

#include "settings/Language.h"

namespace bw::settings {

const Setting& sensitivity = SettingRegistry::add({
    .key = "Sensitivity",
    .defaultValue = 10,
    .min = 1,
    .max = 30,
    .label = "Sensitivity",
});

// A code's position is its Language value, so the order must match the enum.
const Setting& language = SettingRegistry::add({
    .key = "Language",
    .kind = Setting::Kind::Choice,
    .label = "Language",
    .codes = {"en", "zh"},
    .fallback = [] { return static_cast<int>(localeLanguage()); },
    .apply = [](int) { noteLanguageChanged(); },
});

}  // namespace bw::settings
