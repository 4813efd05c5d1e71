#pragma once
// What the walkers that read their own input share: whether the mouse steers
// the body this frame (always, except on a desktop map while the cursor is
// free — a menu is open (pause, tools) and the mouse is pointing at it), the
// look and the walking input on either kind of device, and the player's look
// sensitivity.
#include "engine/math/Math.h"

namespace bw {

bool mouseSteersBody();

// This frame's look for a body that turns itself, in the units of the mouse
// axes ("Mouse X" rightward, "Mouse Y" upward): the mouse on the desktop, the
// look pad on a touch screen, both as PlatformManager gives them (with its
// inversion setting); zero while a menu frees the desktop cursor. Not
// scaled by the sensitivity.
Vec2 bodyLook();
// This frame's walking input, x right and y forward: the keyboard's axes on
// the desktop (raw or smoothed), the stick's direction on a touch screen.
Vec2 bodyMove(bool raw);
// Whether the scene is played on a touch screen.
bool touchPlay();

// The factor on a body's own look speed that the player's Sensitivity
// setting gives: the sensitivity (the Settings panel's, which the regular
// player carries as camSpeed) over its default, so 1 until the player sets
// another.
float lookSensitivityFactor();

}  // namespace bw
