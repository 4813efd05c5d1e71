#include "settings/SettingsMenu.h"

#include <cmath>
#include <limits>
#include <optional>

#include "engine/app/Engine.h"
#include "engine/app/EngineSettings.h"
#include "engine/log/Log.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "player/PlayerControllerRigidbody.h"
#include "settings/GameSettings.h"
#include "widgets/DropDownMy.h"

namespace bw {

BW_REFLECT(SettingsMenu, Component, field("dropdown_graphic", &SettingsMenu::dropdown_graphic),
           field("sensitivity_value", &SettingsMenu::sensitivity_value),
           field("sensitivity_slider", &SettingsMenu::sensitivity_slider),
           field("player_controller", &SettingsMenu::player_controller), field("panel", &SettingsMenu::panel),
           op("SetQualityLevel", &SettingsMenu::SetQualityLevel), op("SetSensitivity", &SettingsMenu::SetSensitivity),
           op("DefaultSettings", &SettingsMenu::DefaultSettings), op("OpenPanel", &SettingsMenu::OpenPanel),
           op("ClosePanel", &SettingsMenu::ClosePanel))

void SettingsMenu::awake() {
  if (Slider* slider = sensitivity_slider.get()) {
    slider->minValue = static_cast<float>(settings::sensitivity.min);
    slider->maxValue = static_cast<float>(settings::sensitivity.max);
  }
  if (DropDownMy* dropdown = dropdown_graphic.get(); dropdown && dropdown->elements.empty())
    for (int level = settings::quality.min; level <= settings::quality.max; ++level)
      dropdown->elements.emplace_back(Engine::qualityName(level));
}

void SettingsMenu::start() {
  Engine& engine = Engine::current();
  // A plain write: the drop-down shows it when it is created, later.
  if (DropDownMy* dropdown = dropdown_graphic.get()) dropdown->number = engine.qualityLevel();
  const std::optional<int> stored = settings::sensitivity.stored(engine.prefs());
  if (!stored) return;
  const int v = *stored;
  if (Text* t = sensitivity_value.get()) t->text = std::to_string(v);
  // A change of the slider's value calls SetSensitivity(v) through its event;
  // a slider already at v leaves the player as the scene set it.
  if (Slider* slider = sensitivity_slider.get()) slider->setValue(static_cast<float>(v));
}

void SettingsMenu::SetQualityLevel(int i) {
  if (i < settings::quality.min || i > settings::quality.max) {
    Log::warning("SettingsMenu: there is no quality level " + std::to_string(i) + " (" +
                 std::to_string(settings::quality.min) + " to " + std::to_string(settings::quality.max) +
                 "); the level stays " +
                 Engine::qualityName(Engine::current().qualityLevel()));
    return;
  }
  Engine& engine = Engine::current();
  // The drop-down restates its entry when it is first shown: that is no
  // choice, and the level measured for this machine stays unpinned.
  if (i == engine.qualityLevel()) return;
  settings::quality.store(engine.prefs(), i);
}

void SettingsMenu::SetSensitivity(float i) {
  if (!std::isfinite(i)) {
    Log::warning("SettingsMenu: a sensitivity must be a number; it stays as it was");
    return;
  }
  // The whole number that is kept is the one shown and the one the player
  // gets: truncated toward zero (within what an int holds), then held to
  // the setting's range.
  constexpr float kIntLimit = 2147483520.0f;  // the largest float below 2^31
  const int whole = static_cast<int>(std::trunc(std::fmax(-kIntLimit, std::fmin(kIntLimit, i))));
  const int kept = settings::sensitivity.store(Engine::current().prefs(), whole);
  if (Text* t = sensitivity_value.get()) t->text = std::to_string(kept);
  if (PlayerControllerRigidbody* player = player_controller.get()) player->camSpeed = static_cast<float>(kept);
  // A slider that allows fractions stands at the number kept.
  if (Slider* slider = sensitivity_slider.get(); slider && slider->value() != static_cast<float>(kept))
    slider->setValueWithoutNotify(static_cast<float>(kept));
}

void SettingsMenu::DefaultSettings() {
  const int quality = settings::quality.defaultValue;
  if (DropDownMy* dropdown = dropdown_graphic.get())
    dropdown->SetNumber(quality);  // its event sets the level, also when it showed it already
  else
    SetQualityLevel(quality);
  const float sensitivity = static_cast<float>(settings::sensitivity.defaultValue);
  SetSensitivity(sensitivity);
  if (Slider* slider = sensitivity_slider.get()) slider->setValue(sensitivity);
}

void SettingsMenu::OpenPanel() {
  // The level may have been measured since start: the drop-down, created
  // at the first opening, shows the level in force.
  if (!panelOpened_)
    if (DropDownMy* dropdown = dropdown_graphic.get()) dropdown->number = Engine::current().qualityLevel();
  panelOpened_ = true;
  if (GameObject* p = panel.get()) p->setActive(true);
}

void SettingsMenu::ClosePanel() {
  if (GameObject* p = panel.get()) p->setActive(false);
}

}  // namespace bw
