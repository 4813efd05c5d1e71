#pragma once
// Makes the tool menu's row of mode buttons from the list of the tool gun's
// modes (tools/ToolModes.h), when the HUD is created: a copy of `button` for
// each mode, in the list's order, named "Mode" and the mode's number (so
// "ToolMenu/Modes/Mode3" is Duplicate's), its label the mode's caption in
// English (the HUD's Localizer shows it in the chosen language), its click
// calling SetToolMode of the scene's GUIManager with the mode's number. The
// row's own layout places them (a FittedRow keeps them all in reach).
//
// The row's ButtonGroup takes the buttons as its own when it wakes, which is
// when the tool menu first opens; SelectionHighlight knows them by their
// clicks. A mode is thus added to the menu by adding it to the list.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Button;

class ToolModeButtons : public Component {
  BW_COMPONENT(ToolModeButtons)

 public:
  // ---- set in the scene ----
  Ref<GameObject> row;  // receives the buttons
  Ref<Button> button;   // the template of one mode button, kept where it is not shown

  void awake() override;
};

}  // namespace bw
