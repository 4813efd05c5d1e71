#pragma once
// The numbered-button hub of a map scene. The keypad raises `PressButton`
// every frame for each held key (0..9) and `UpButton` on release; thrusters,
// hover balls and dynamite subscribe to act on their own button numbers.
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

class ButtonEvent : public bw::Component {
  BW_COMPONENT(ButtonEvent)

 public:
  // Both carry the button number; attachments subscribe a method each
  // (see bw::Event for what a change of listeners during a raise does).
  bw::Event<int> PressButton;  // a held button, every frame
  bw::Event<int> UpButton;     // a released button

  void Press(int num);
  void Up(int num);
};
