/*
 * Creates and frees the GL objects behind offscreen drawing. Calling ensure with unchanged
 * settings keeps the existing objects; a change frees them and builds new ones, so the old picture
 * is lost. Building changes the framebuffer binding while keeping does not, so a caller has to
 * bind what it draws into. The structs have no destructor: their owner calls release while the GL
 * context is current.
 */
#include "engine/render/RenderTarget.h"

#include <string>

#include "engine/log/Log.h"

namespace bw {

void RenderTarget::ensure(int w, int h, int samples, bool colorTexture, bool withDepth) {
  if (fbo && width == w && height == h && this->samples == samples && colorIsTexture == colorTexture &&
      (depth != 0) == withDepth)
    return;
  // Has to come before the fields are set: release resets the whole struct, and it needs the old
  // colorIsTexture to know how to delete the old colour buffer.
  release();
  width = w;
  height = h;
  this->samples = samples;
  colorIsTexture = colorTexture;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // A renderbuffer of `format` with the target's size and samples, attached
  // to the framebuffer at `attachment`.
  auto attachRenderbuffer = [&](GLenum format, GLenum attachment) {
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    if (samples > 1)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
    return buffer;
  };
  if (colorTexture) {
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  } else {
    color = attachRenderbuffer(GL_RGBA8, GL_COLOR_ATTACHMENT0);
  }
  // Going through the same lambda gives depth the sample count of a colour renderbuffer; with
  // differing counts the framebuffer would be incomplete.
  if (withDepth) depth = attachRenderbuffer(GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    Log::error("render target " + std::to_string(w) + "x" + std::to_string(h) + " incomplete (status " +
               std::to_string(status) + ")");
}

void RenderTarget::release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (colorIsTexture && color) glDeleteTextures(1, &color);
  if (!colorIsTexture && color) glDeleteRenderbuffers(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
  *this = {};
}

void ShadowTarget::ensure(int size) {
  if (size == this->size && fbo) return;
  release();
  if (size <= 0) return;
  this->size = size;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup tests a reference depth against the stored one, and linear
  // filtering blends neighbouring results into a softer edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  GLenum none = GL_NONE;
  // Nothing is attached for colour, so drawing and reading colour are turned off.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::error("shadow map " + std::to_string(size) + " incomplete; shadows off");
    // Back to fbo 0, which the renderer takes as no shadow map; size is 0 too, so the next ensure
    // tries again.
    release();
  }
}

void ShadowTarget::release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (texture) glDeleteTextures(1, &texture);
  fbo = texture = 0;
  size = 0;
}

}  // namespace bw
