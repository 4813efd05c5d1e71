#pragma once
// SDL scancodes (the key's place on the keyboard, whatever the layout) to
// the engine's keys, so WASD sits under the left hand on every layout.
#include "engine/input/Input.h"

namespace bw {

// Key::Unknown for keys the game has no name for. `scancode` is an SDL_Scancode.
Key keyFromScancode(int scancode);

}  // namespace bw
