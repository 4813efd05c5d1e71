#pragma once
// The walkers that read the mouse themselves ask here whether it steers the
// body this frame: always, except on a desktop map while the cursor is
// free — a menu is open (pause, tools) and the mouse is pointing at it.
namespace bw {

bool mouseSteersBody();

}  // namespace bw
