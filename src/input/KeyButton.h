#pragma once
// The on-screen keypad: ten numbered keys, 0 to 9, shown and hidden together
// by one toggle button. While a key is held the keypad raises PressButton of
// the scene's ButtonEvent for its number every frame (held keys in ascending
// order); letting go raises UpButton, and hiding the keypad raises UpButton
// for all ten numbers.
//
// On the desktop the digit keys drive a build whether or not the keypad is
// drawn: its keys stay live for their shortcuts, and showing or hiding (K)
// only draws them or not, releasing nothing. Either way a held key lights.
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class ButtonEvent;

namespace bw {

class KeyButton : public Component {
  BW_COMPONENT(KeyButton)

 public:
  static constexpr int kKeys = 10;

  std::vector<Ref<GameObject>> buttons;  // the on-screen keys; set in the scene

  // ---- state ----
  bool active = false;                          // the keypad is shown
  std::vector<bool> buttons_down = std::vector<bool>(kKeys, false);  // key n is held

  void Click();              // shows or hides the keypad (its toggle button)
  void ButtonDown(int key);  // pointer down on that key
  void ButtonUp(int key);    // pointer up on that key

  // Multiplies a held key's colours: it lights while held.
  static constexpr Color kHeldTint{6.5f, 5.0f, 1.6f, 1.4f};  // the dark key turns amber

  void awake() override;
  void start() override;
  void update() override;

 private:
  void setKeysDrawn(bool drawn);
  void lightHeldKeys();
  bool keysAlwaysLive_ = false;  // the desktop: keys answer their digits while not drawn
  std::vector<bool> lit_;        // key n is drawn lit
  static ::ButtonEvent* hub();
  bool validKey(int key, const char* what);
  void setButtonsActive(bool shown);
};

}  // namespace bw
