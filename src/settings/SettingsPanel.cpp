/*
 * Relays the panel's controls to the components on the object that `settings` names, and at awake
 * builds slider rows for captioned settings the data has not laid out. A relayed call looks its
 * component up anew, so nothing is cached. A made row bypasses that object: its slider stores
 * straight into the engine's preferences. Rows stack by the panel's own height, which makeRow
 * reads and then raises, so they appear in registry order.
 */
#include "settings/SettingsPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/prefs/Setting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/ValueText.h"
#include "settings/CustomSettings.h"
#include "settings/GamepadSetting.h"
#include "settings/LanguageSetting.h"
#include "settings/SettingsMenu.h"

namespace bw {

BW_REFLECT(SettingsPanel, Component, field("settings", &SettingsPanel::settings), field("laid_out", &SettingsPanel::laid_out),
           op("SetQualityLevel", &SettingsPanel::SetQualityLevel), op("SetSensitivity", &SettingsPanel::SetSensitivity),
           op("DefaultSettings", &SettingsPanel::DefaultSettings), op("ClosePanel", &SettingsPanel::ClosePanel),
           op("SetLanguage", &SettingsPanel::SetLanguage), op("SetDeadZone", &SettingsPanel::SetDeadZone),
           op("SetPhysicsX", &SettingsPanel::SetPhysicsX), op("SetPhysicsY", &SettingsPanel::SetPhysicsY),
           op("SetPhysicsZ", &SettingsPanel::SetPhysicsZ))

template <class T>
T* SettingsPanel::host() {
  // An unset object and a missing component end alike: a warning is logged and null comes back,
  // which the callers test before they pass the call on.
  GameObject* object = settings.get();
  T* component = object ? object->getComponent<T>() : nullptr;
  if (!component)
    Log::warning("SettingsPanel \"" + gameObject().path() + "\": its settings object has no " + T::staticType().name);
  return component;
}

void SettingsPanel::SetQualityLevel(int level) {
  if (auto* c = host<SettingsMenu>()) c->SetQualityLevel(level);
}
void SettingsPanel::SetSensitivity(float sensitivity) {
  if (auto* c = host<SettingsMenu>()) c->SetSensitivity(sensitivity);
}
void SettingsPanel::DefaultSettings() {
  if (auto* c = host<SettingsMenu>()) c->DefaultSettings();
}
void SettingsPanel::ClosePanel() {
  if (auto* c = host<SettingsMenu>()) c->ClosePanel();
}
void SettingsPanel::SetLanguage(int language) {
  if (auto* c = host<LanguageSetting>()) c->SetLanguage(language);
}
void SettingsPanel::SetDeadZone(float percent) {
  if (auto* c = host<GamepadSetting>()) c->SetDeadZone(percent);
}
void SettingsPanel::SetPhysicsX(float x) {
  if (auto* c = host<CustomSettings>()) c->SetPhysicsX(x);
}
void SettingsPanel::SetPhysicsY(float y) {
  if (auto* c = host<CustomSettings>()) c->SetPhysicsY(y);
}
void SettingsPanel::SetPhysicsZ(float z) {
  if (auto* c = host<CustomSettings>()) c->SetPhysicsZ(z);
}

void SettingsPanel::awake() {
  for (const Setting& setting : SettingRegistry::all()) {
    // An empty caption means no row is made; a key in laid_out is skipped next, or its setting
    // would stand on the panel twice.
    if (*setting.label == '\0') continue;
    if (std::find(laid_out.begin(), laid_out.end(), setting.key) != laid_out.end()) continue;
    makeRow(setting);
  }
}

void SettingsPanel::makeRow(const Setting& setting) {
  if (setting.kind != Setting::Kind::Number) {
    Log::warning(std::string("SettingsPanel: no row is made for the choice \"") + setting.key +
                 "\"; the panel's data must lay it out");
    return;
  }
  Engine& engine = Engine::current();
  const GameObject* rowTemplate = engine.templates().find(kRowTemplate);
  auto* panelRect = gameObject().getComponent<RectTransform>();
  if (!rowTemplate || !panelRect) {
    Log::warning(std::string("SettingsPanel: no row for \"") + setting.key + "\" (no " + kRowTemplate +
                 " template or the panel has no RectTransform)");
    return;
  }
  GameObject* row = gameObject().scene().instantiate(*rowTemplate, &gameObject());
  // Nothing has been resized yet, so a row that could not be made leaves no gap in the panel.
  if (!row) return;
  row->setName(setting.key);
  // The panel grows downward by a row; the new row takes the space (its
  // anchors hold it a fixed distance below the panel's top edge).
  const float height = panelRect->sizeDelta.y;
  panelRect->sizeDelta.y = height + kRowStep;
  // Half the step down offsets the growth about a centred pivot, so the top edge stays put. From a
  // height of 400 the panel becomes 450 and moves down 25, and the row lands at -(400 + 25 - 10) =
  // -415; the next starts from 450 and lands at -465.
  panelRect->setAnchoredPosition(panelRect->anchoredPosition() - Vec2{0, kRowStep / 2});
  if (auto* rect = row->getComponent<RectTransform>()) rect->setAnchoredPosition({0, -(height + kRowStep / 2 - 10)});

  const int value = setting.read(engine.prefs());
  if (GameObject* label = row->transform().find("Label"))
    if (auto* text = label->getComponent<Text>()) text->text = setting.label;
  GameObject* valueObject = row->transform().find("Value");
  ValueText* shown = valueObject ? valueObject->getComponent<ValueText>() : nullptr;
  if (shown) {
    shown->suffix = setting.suffix;
    shown->Show(static_cast<float>(value));
  }
  GameObject* sliderObject = row->transform().find("Slider");
  if (Slider* slider = sliderObject ? sliderObject->getComponent<Slider>() : nullptr) {
    slider->minValue = static_cast<float>(setting.min);
    slider->maxValue = static_cast<float>(setting.max);
    slider->wholeNumbers = true;
    // Set without notice, and before the listener is added, so that showing the stored value does
    // not write it back.
    slider->setValueWithoutNotify(static_cast<float>(value));
    const Setting* kept = &setting;  // registered settings never move
    // The lambda holds the Setting, not the panel or the row, and asks for the engine at each
    // change because there may be none. Rounding matters for a float just under its whole number:
    // 6.9999 is stored as 7, where a bare cast would give 6.
    slider->onValueChanged.addListener([kept](float v) {
      if (Engine* e = Engine::currentOrNull()) kept->store(e->prefs(), static_cast<int>(std::lround(v)));
    });
  }
}

}  // namespace bw
