/*
 * Draws an object or a whole scene into a Texture using whichever graphics device exists, or a
 * hidden one made on demand. Both functions check the size, acquire a device, make it current and
 * call its renderer; each failure logs a warning and returns false.
 */
#include "engine/platform/ObjectPicture.h"

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace bw {

bool renderObjectPicture(const GameObject& root, int size, Texture& out) {
  // Checking first means a refused size never causes a device to be created; 4096 itself is
  // accepted.
  if (size <= 0 || size > 4096) {
    Log::warning("picture of '" + root.name() + "': size " + std::to_string(size) + " is not in 1..4096");
    return false;
  }
  Engine* engine = Engine::currentOrNull();
  GraphicsDevice* device = GraphicsDevice::acquire(engine && engine->config().gles);
  if (!device) {
    Log::warning("picture of '" + root.name() + "': no GL context");
    return false;
  }
  device->makeCurrent();
  // Without an engine there is no active scene, so the renderer gets null for it.
  if (!device->renderer().renderPicture(root, size, out, engine ? engine->scenes().active() : nullptr)) {
    Log::warning("picture of '" + root.name() + "': it has no meshes to draw");
    return false;
  }
  return true;
}

bool renderScenePicture(Scene& scene, int width, int height, Texture& out) {
  if (width <= 0 || width > 4096 || height <= 0 || height > 4096) {
    Log::warning("picture of scene " + scene.name() + ": size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is not in 1..4096");
    return false;
  }
  Engine* engine = Engine::currentOrNull();
  GraphicsDevice* device = GraphicsDevice::acquire(engine && engine->config().gles);
  if (!device) {
    Log::warning("picture of scene " + scene.name() + ": no GL context");
    return false;
  }
  device->makeCurrent();
  // Quality level 3 is used when no engine is running to supply one.
  if (!device->renderer().renderView(scene, width, height, engine ? engine->qualityLevel() : 3, out)) {
    Log::warning("picture of scene " + scene.name() + ": it has no camera to look through");
    return false;
  }
  return true;
}

}  // namespace bw
