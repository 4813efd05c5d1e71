#pragma once
// Offscreen framebuffers of the renderer: colour (a renderbuffer, maybe
// multisampled, or a texture to sample and read back) with an optional depth
// buffer, and the sun's shadow map. Needs a current GL context.
#include <epoxy/gl.h>

namespace bw {

struct RenderTarget {
  GLuint fbo = 0, color = 0, depth = 0;  // renderbuffers or a texture (color)
  int width = 0, height = 0, samples = 0;
  bool colorIsTexture = false;

  // Makes it w x h pixels with `samples` samples; kept as it is when it
  // already has that size and those attachments. Incomplete framebuffers
  // are logged.
  void ensure(int w, int h, int samples, bool colorTexture, bool withDepth);
  void release();
};

// A square depth texture compared in the shader (sampler2DShadow).
struct ShadowTarget {
  GLuint fbo = 0, texture = 0;
  int size = 0;  // texels a side; 0 when none

  // Makes it `size` texels a side; none for a size of 0 or less, or when the
  // driver refuses it (logged: shadows are then off).
  void ensure(int size);
  void release();
};

}  // namespace bw
