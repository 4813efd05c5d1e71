/*
 * Links a button group to the language setting: awake marks the button of the current language,
 * and SetLanguage checks a chosen number before storing it.
 */
#include "settings/LanguageSetting.h"

#include "engine/log/Log.h"
#include "settings/GameSettings.h"
#include "settings/Language.h"
#include "widgets/ButtonGroup.h"

namespace bw {

BW_REFLECT(LanguageSetting, Component, field("buttons", &LanguageSetting::buttons),
           op("SetLanguage", &LanguageSetting::SetLanguage))

void LanguageSetting::awake() {
  // Before the group's first frame, which shows `selected`.
  if (ButtonGroup* group = buttons.get()) group->selected = static_cast<int>(currentLanguage());
}

void LanguageSetting::SetLanguage(int language) {
  // Must come before the cast, which would turn 2 into a Language value that has no name.
  if (language < settings::language.min || language > settings::language.max) {
    Log::warning("LanguageSetting: no language " + std::to_string(language) + " (0 English, 1 Chinese)");
    return;
  }
  setLanguage(static_cast<Language>(language));
}

}  // namespace bw
