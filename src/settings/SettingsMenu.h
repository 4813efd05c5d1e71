#pragma once
// The settings panel of a map: the graphics quality, picked from a
// drop-down of the engine's level names, and the look sensitivity, set with
// a slider as a whole number (truncated toward zero, held to its range),
// shown beside it, given to the player's camSpeed and kept in the
// preferences (settings::quality and settings::sensitivity hold the keys,
// defaults and ranges).
//
// The panel starts inactive so that its drop-down is created after this
// component's first frame, which hands it the engine's current level.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class DropDownMy;
class PlayerControllerRigidbody;
class Slider;
class Text;

class SettingsMenu : public Component {
  BW_COMPONENT(SettingsMenu)

 public:
  // ---- set in the scene ----
  Ref<DropDownMy> dropdown_graphic;  // entries: the quality levels' names, in index order
  Ref<Text> sensitivity_value;
  Ref<Slider> sensitivity_slider;    // its value change calls SetSensitivity
  Ref<PlayerControllerRigidbody> player_controller;
  Ref<GameObject> panel;             // the settings panel that OpenPanel and ClosePanel show and hide

  // Switches the engine to quality level `i` and keeps it in the
  // preferences as the player's choice; a level the engine does not have is
  // refused (logged), the level in force is no change.
  void SetQualityLevel(int i);
  // Truncates `i` toward zero, holds it to the setting's range and shows,
  // gives the player and stores that whole number (the slider stands at it
  // too); a value that is not a number is refused (logged).
  void SetSensitivity(float i);
  // The settings' defaults: quality level 4 and sensitivity 10.
  void DefaultSettings();
  // The pause menu's settings button and the panel's close button.
  void OpenPanel();
  void ClosePanel();

  // Gives the slider the setting's range and the drop-down the level names
  // when the data leaves them out, before anything is shown.
  void awake() override;
  void start() override;

 private:
  bool panelOpened_ = false;
};

}  // namespace bw
