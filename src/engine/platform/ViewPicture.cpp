/*
 * Draws a scene through the shared renderer and copies the resulting frame into a texture. Since
 * the renderer keeps just one last frame, the order is fixed: note the size of the frame shown,
 * draw the picture, read it back, then draw the shown frame again.
 */
#include "engine/platform/ViewPicture.h"

#include <vector>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/GraphicsDevice.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace bw {

bool renderViewPicture(Scene& scene, int width, int height, Texture& out) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    Log::warning("view picture: size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is not within 1..4096");
    return false;
  }
  RenderWorld* world = scene.findExtension<RenderWorld>();
  if (!world || !world->activeCamera()) {
    Log::warning("view picture of '" + scene.name() + "': no active camera");
    return false;
  }
  Engine* engine = Engine::currentOrNull();
  GraphicsDevice* device = GraphicsDevice::acquire(engine && engine->config().gles);
  if (!device) {
    Log::warning("view picture of '" + scene.name() + "': no GL context");
    return false;
  }
  device->makeCurrent();
  Renderer& renderer = device->renderer();
  // Without a running engine there is no quality setting to follow, so level 2 is used.
  const int quality = engine ? engine->qualityLevel() : 2;

  // The picture goes through the renderer's frame; the frame shown before
  // it is drawn again below, at its own size and with its overlay.
  std::vector<uint8_t> shown;
  int shownWidth = 0, shownHeight = 0;
  const bool hadFrame = renderer.readFrame(shown, shownWidth, shownHeight);

  renderer.renderFrame(scene, width, height, {}, quality);
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  // The size check makes sure the pixels belong to this picture and not to a frame of another
  // size.
  const bool ok = renderer.readFrame(pixels, w, h) && w == width && h == height;
  // Runs before ok is tested, so the game's frame comes back even when the picture failed. It
  // draws the scene anew; of the earlier frame only the size is used.
  if (hadFrame) {
    static const std::vector<EngineSystem*> none;
    renderer.renderFrame(scene, shownWidth, shownHeight, engine ? engine->systems() : none, quality);
  }
  if (!ok) {
    Log::warning("view picture of '" + scene.name() + "': the renderer drew nothing");
    return false;
  }
  out.resize(width, height);
  out.pixels() = std::move(pixels);
  out.touch();
  return true;
}

}  // namespace bw
