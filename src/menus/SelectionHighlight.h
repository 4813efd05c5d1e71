#pragma once
// Keeps a menu's button groups showing what is chosen: the tab whose panel
// is shown and the tool mode the tool gun is in. A button below this
// component's object counts as a choice by what its click does, as the data
// sets it:
// - a call of CategoryChange.ChangeCategory(n) is chosen while panel n of
//   that CategoryChange is shown (the category and sub-category tabs);
// - a call of GUIManager.SetToolMode(m) is chosen while the scene's tool gun
//   is in mode m (the row of modes).
// So a new tab or sub-tab needs nothing but its data (the mode buttons are
// made from the list of the tool gun's modes, ToolModeButtons). Each
// shown ButtonGroup holding choices is told the chosen one (the group fills
// it with its colour) and the chosen button is outlined. A click already
// reaches its group; this follows the state every frame while the menu is
// shown, whoever changed it (a key, a script, a scene rebuild).
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Button;
class ButtonGroup;
class Image;

class SelectionHighlight : public Component {
  BW_COMPONENT(SelectionHighlight)

 public:
  // ---- set in the scene ----
  Color selectedOutline{0.85f, 0.91f, 1.0f, 1};
  float outlineWidth = 2;  // canvas units

  // Whether `button` is a choice (its click picks a tab or a tool mode),
  // and if so whether it is the chosen one now.
  static bool isChoice(const Button& button);
  static bool isChosen(const Button& button);

  void onEnable() override;
  void lateUpdate() override;

 private:
  void refresh();
  void follow(ButtonGroup& group);

  struct Authored {
    Ref<Image> image;
    Color outlineColor;
    float outlineWidth;
  };
  Authored& authoredOf(Image& image);
  std::vector<Authored> authored_;
};

}  // namespace bw
