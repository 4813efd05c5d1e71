#pragma once
// Pictures of what a scene's active camera sees, the way the game draws it
// but without the overlay and the particles: the thumbnails of saves.
#include "engine/render/Texture.h"

namespace bw {

class Scene;

// Draws `scene` from its active camera into `out`, resized to width x height
// (at most 4096 a side). Works in headless runs too, like object pictures.
// The renderer's last frame is drawn again afterwards, so the window and
// screenshots keep showing the game. False (logged) when the scene has no
// active camera or no GL context can be had.
bool renderViewPicture(Scene& scene, int width, int height, Texture& out);

}  // namespace bw
