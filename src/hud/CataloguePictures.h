#pragma once
// Pictures of catalogue templates for the spawn menu. Each picture is drawn
// by the renderer from the template itself and cached as a PNG in the user's
// cache folder, keyed by the template's name and a hash of its description,
// so later starts reuse it and a changed template gets a fresh picture.
#include <cstdint>
#include <string>

#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"

namespace bw {

namespace CataloguePictures {

constexpr int kPictureSize = 160;  // pixels, square

// The name shown under a template's picture: its name with underscores
// and the joins of run-together words turned into spaces ("Block_1x1" reads
// "Block 1x1", "OilDrum" "Oil Drum").
std::string captionOf(const std::string& templateName);
// Writes `caption` into the first text below the picture button `button`
// (its caption line). A button without a text is left as it is.
void setCaption(GameObject& button, const std::string& caption);

// The picture of `tmpl`: made earlier in this run, read from the cache, or
// drawn now and written to the cache. When drawing fails (no graphics
// device) a flat swatch in the template's colour stands in, logged, and is
// not cached.
TextureRef pictureOf(const GameObject& tmpl, int size = kPictureSize);

// $XDG_CACHE_HOME/brasswick/pictures, else ~/.cache/brasswick/pictures.
std::string cacheFolder();
// A hash of the whole description of `tmpl`: names, tags, layers, local poses
// and every component's fields, children included.
uint64_t descriptionHash(const GameObject& tmpl);
// "<cacheFolder>/<name>-<hash in hex>-<size>-v<style>.png"; characters that do not
// belong in a file name are replaced.
std::string cachePath(const GameObject& tmpl, int size);

}  // namespace CataloguePictures

}  // namespace bw
