#pragma once
// Shows which button of a group is chosen by recolouring its image and,
// with `with_text`, its text. It only shows the choice: what each button does
// is bound to it in the scene. Another button's choice gives the previous one
// back the colours it had before it was chosen.
//
// The buttons are collected once, at creation: the `buttons` set in the
// scene, or else every button on this object and its active descendants in
// depth-first order. A choice made before the first frame (by a click or by
// whoever follows the menu's state) is what the first frame shows.
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace bw {

class Button;
class Text;

class ButtonGroup : public Component {
  BW_COMPONENT(ButtonGroup)

 public:
  // ---- set in the scene ----
  bool with_text = false;
  int selected = 0;  // index of the chosen button; -1 for none
  Color select_button_color = Color::white();
  Color select_text_color = Color::white();
  std::vector<Ref<Button>> buttons;

  // Chooses button `index`: the click action of that button. An index
  // outside the group is refused (logged) and changes nothing.
  void ClickButton(int index);
  void AddListener(Button& button, int index);

  // Shows no choice: the chosen button gets its colours back. For a menu
  // whose state has no button standing for it.
  void ClearSelection();
  // Whether a chosen button is drawn now.
  bool selectionShown() const { return shown_; }

  void awake() override;
  void start() override;

 private:
  void showSelection();
  void hideSelection();
  int count() const { return static_cast<int>(buttons.size()); }

  Color last_button_color = Color::white();
  Color last_text_color = Color::white();
  bool shown_ = false;  // a selection is drawn, so a click has colours to give back
  std::vector<Ref<Text>> texts;  // first text of each button (null when it has none); only with_text
};

}  // namespace bw
