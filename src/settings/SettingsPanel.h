#pragma once
// The settings panel, one template (assets/templates/settings_panel.json)
// that the main menu and the pause menu both instance. Its controls call the
// settings through it, so that the same template serves any scene: a scene
// names its settings object (the one with SettingsMenu, LanguageSetting,
// GamepadSetting and, on a map, CustomSettings) once, in `settings`.
//
// The data lays out the rows of the settings listed in `laid_out`; for every
// other setting of the registry that has a caption, the panel makes a row
// of its own when it is first shown (the "SettingRow" template: caption,
// slider over the setting's range, value), the panel growing by one row.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

struct Setting;

class SettingsPanel : public Component {
  BW_COMPONENT(SettingsPanel)

 public:
  Ref<GameObject> settings;
  std::vector<std::string> laid_out;  // keys of the settings whose rows the data lays out

  // Passed on to the settings object's components.
  void SetQualityLevel(int level);
  void SetSensitivity(float sensitivity);
  void DefaultSettings();
  void ClosePanel();
  void SetLanguage(int language);
  void SetDeadZone(float percent);
  void SetPhysicsX(float x);
  void SetPhysicsY(float y);
  void SetPhysicsZ(float z);

  void awake() override;

  static constexpr const char* kRowTemplate = "SettingRow";
  static constexpr float kRowStep = 50;  // what a made row adds to the panel's height

 private:
  template <class T>
  T* host();
  void makeRow(const Setting& setting);
};

}  // namespace bw
