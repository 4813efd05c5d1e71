#pragma once
// Pictures of template objects for the catalogue: the object alone on a
// transparent background, seen from the front left and a little above,
// framed to its meshes and lit like the scenes.
#include "engine/render/Texture.h"

namespace bw {

class GameObject;
class Scene;

// Renders `root` (a template or any object; it need not be in a scene)
// into `out`, resized to size x size. Works in headless runs too: a hidden
// offscreen GL context is made the first time one is needed. False (logged)
// when there is nothing to draw or no GL context can be had.
bool renderObjectPicture(const GameObject& root, int size, Texture& out);

// Renders what the current camera of `scene` sees, without the overlay (UI),
// at the running engine's quality level into `out`, resized to width x
// height (rows bottom to top, as textures keep them; writePng takes them so):
// a save's thumbnail. Works in headless runs as renderObjectPicture does.
// False (logged) when the scene has no camera, a size is not in 1..4096 or
// no GL context can be had.
bool renderScenePicture(Scene& scene, int width, int height, Texture& out);

}  // namespace bw
