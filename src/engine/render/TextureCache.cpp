/*
 * Pairs Texture objects with GL textures and keeps the two in step by comparing version numbers.
 * The link is held on both sides: the Texture stores its handle, and the list stores a weak
 * pointer beside the same handle, so the cache keeps no picture alive. Call init before
 * textureFor, since white_ is 0 until then.
 */
#include "engine/render/TextureCache.h"

#include <cstdint>

namespace bw {

void TextureCache::init() {
  const uint8_t whitePixel[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

TextureCache::~TextureCache() {
  if (white_) glDeleteTextures(1, &white_);
  // Textures outlive the context: forget their handles so a later
  // renderer uploads them again.
  for (Tracked& t : textures_) {
    if (auto tex = t.texture.lock()) {
      tex->gpuHandle = 0;
      tex->gpuVersion = 0;
    }
    glDeleteTextures(1, &t.handle);
  }
}

GLuint TextureCache::textureFor(const TextureRef& ref, bool mips) {
  Texture* t = ref.get();
  if (!t || t->width() <= 0 || t->height() <= 0 ||
      t->pixels().size() < static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()) * 4)
    return white_;
  Tracked* tracked = nullptr;
  if (t->gpuHandle) {
    // The stored handle alone is not enough. A copied Texture carries its source's handle at
    // another address, and a new one may reuse the address of one that is gone.
    for (Tracked& k : textures_)
      if (k.raw == t && k.handle == t->gpuHandle && !k.texture.expired()) {
        tracked = &k;
        break;
      }
  }
  if (!tracked) {
    GLuint h = 0;
    glGenTextures(1, &h);
    textures_.push_back({ref, t, h, false});
    tracked = &textures_.back();
    t->gpuHandle = h;
    // Versions start at 1, so 0 forces the upload below.
    t->gpuVersion = 0;
  }
  glBindTexture(GL_TEXTURE_2D, tracked->handle);
  bool changed = t->gpuVersion != t->version();
  if (changed) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->pixels().data());
    t->gpuVersion = t->version();
    // The upload replaces only level 0, so the smaller levels must be built again.
    tracked->mips = false;
  }
  if (mips && !tracked->mips) {
    glGenerateMipmap(GL_TEXTURE_2D);
    tracked->mips = true;
  }
  return tracked->handle;
}

void TextureCache::purge() {
  if (++framesSincePurge_ < 120) return;
  framesSincePurge_ = 0;
  for (size_t i = 0; i < textures_.size();) {
    if (textures_[i].texture.expired()) {
      glDeleteTextures(1, &textures_[i].handle);
      // The last entry fills the gap and i stays, so the moved entry is tested next.
      textures_[i] = textures_.back();
      textures_.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace bw
