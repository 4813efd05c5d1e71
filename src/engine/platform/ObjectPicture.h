#pragma once
// Pictures of template objects for the catalogue: the object alone on a
// transparent background, seen from the front left and a little above,
// framed to its meshes and lit like the scenes.
#include "engine/render/Texture.h"

namespace bw {

class GameObject;

// Renders `root` (a template or any object; it need not be in a scene)
// into `out`, resized to size x size. Works in headless runs too: a hidden
// offscreen GL context is made the first time one is needed. False (logged)
// when there is nothing to draw or no GL context can be had.
bool renderObjectPicture(const GameObject& root, int size, Texture& out);

}  // namespace bw
