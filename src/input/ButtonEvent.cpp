/*
 * Passes each number on unchecked, so keeping it in range is the caller's part.
 */
#include "input/ButtonEvent.h"

void ButtonEvent::Press(int num) { PressButton.invoke(num); }

void ButtonEvent::Up(int num) { UpButton.invoke(num); }

BW_REFLECT(ButtonEvent, bw::Component,
           bw::op("Press", &ButtonEvent::Press),
           bw::op("Up", &ButtonEvent::Up))
