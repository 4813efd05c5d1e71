#pragma once
// The GL textures of the renderer's Texture objects: uploaded on first use and
// again when their pixels change, mipmapped on request, and deleted some
// frames after their Texture is gone. Textures outlive the GL context, so
// the cache forgets its handles in them when it ends. Needs a current GL context.
#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace bw {

class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // Makes the white texture that stands in for missing ones.
  void init();
  // The GL texture for `ref`, left bound to GL_TEXTURE_2D; the white one
  // (not bound) when it has no usable pixels.
  GLuint textureFor(const TextureRef& ref, bool mips);
  // Called once a frame: every 120 frames, deletes the textures of Texture
  // objects that no longer exist.
  void purge();
  GLuint white() const { return white_; }

 private:
  struct Tracked {
    std::weak_ptr<Texture> texture;
    Texture* raw;
    GLuint handle;
    bool mips;
  };
  std::vector<Tracked> textures_;
  int framesSincePurge_ = 0;
  GLuint white_ = 0;
};

}  // namespace bw
