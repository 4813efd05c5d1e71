#pragma once
// A desktop shortcut for an on-screen control: while the element is active
// in the hierarchy, pressing the bound key or mouse button acts as a pointer
// down on it, releasing it as a pointer up and a click; a wheel notch is a
// down, an up and a click in one frame. Keys are ignored while an input field
// is being edited. A held shortcut whose element is hidden or disabled lets
// go of it (an up, no click) at the UI's next dispatch; the real release of
// the key then does nothing.
//
// `binding`: a key name ("Space", "Alpha1" or "1", "E", "LeftArrow", ...),
// "Mouse0" (left), "Mouse1" (right), "Mouse2" (middle), "WheelUp" or
// "WheelDown".
#include <string>

#include "engine/input/Input.h"
#include "engine/scene/Component.h"

namespace bw {

class Shortcut : public Component {
  BW_COMPONENT(Shortcut)

 public:
  enum class Kind { None, Key, Mouse, WheelUp, WheelDown };
  std::string binding;

  // The parsed binding; Kind::None (logged once) when it names nothing.
  Kind kind() const;
  bool isHeld() const { return held_; }

  // The UI system's side: whether the shortcut went down, went up, and how
  // many wheel notches it got this frame.
  bool wentDown(const Input& input) const;
  bool wentUp(const Input& input) const;
  int wheelNotches(const Input& input) const;
  // Stays held while the shortcut is hidden or disabled: the UI system then
  // lets go of the control through its normal up and clears it.
  void setHeld(bool held) { held_ = held; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class UiWorld;
  int uiWorldIndex_ = -1;
  void parse() const;
  mutable std::string parsed_;
  mutable Kind kind_ = Kind::None;
  mutable Key key_ = Key::Unknown;
  mutable int mouseButton_ = 0;
  bool held_ = false;
};

}  // namespace bw
