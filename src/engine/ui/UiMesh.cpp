/*
 * Turns rectangles into four vertices and six indices each and appends them to a borrowed draw
 * list. The two public quad calls build their corners in the same order and meet in emit, which
 * drops quads that cannot show, writes the geometry and then extends the last command or starts
 * another. The clip and the transform stay in force for later quads, so set them before drawing.
 */
#include "engine/ui/UiMesh.h"

#include <algorithm>

namespace bw {

void UiMesh::setClip(bool clip, const UiRect& rect) {
  clip_ = clip;
  clipRect_ = rect;
}

void UiMesh::quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, const TextureRef& texture,
                  bool alphaTexture) {
  const Vec2 local[4] = {min, {min.x, max.y}, max, {max.x, min.y}};
  Vec2 screen[4];
  for (int i = 0; i < 4; ++i) {
    Vec3 p = transform_.transformPoint({local[i].x, local[i].y, 0});
    screen[i] = {p.x, p.y};
  }
  emit(screen, uvMin, uvMax, color, texture, alphaTexture);
}

void UiMesh::screenQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, const TextureRef& texture,
                        bool alphaTexture) {
  const Vec2 screen[4] = {min, {min.x, max.y}, max, {max.x, min.y}};
  emit(screen, uvMin, uvMax, color, texture, alphaTexture);
}

void UiMesh::emit(const Vec2 c[4], Vec2 uvMin, Vec2 uvMax, Color color, const TextureRef& texture,
                  bool alphaTexture) {
  if (color.a <= 0) return;  // invisible touch areas draw nothing
  // One NaN or infinite corner drops the whole quad before anything is appended, so the list never
  // holds part of a quad.
  for (int i = 0; i < 4; ++i)
    if (!c[i].isFinite()) return;
  if (clip_) {
    float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    // Just quads wholly outside are dropped; a partly covered one goes out whole, with the clip in
    // its command.
    if (x1 <= clipRect_.min.x || x0 >= clipRect_.max.x || y1 <= clipRect_.min.y || y0 >= clipRect_.max.y) return;
    if (clipRect_.width() <= 0 || clipRect_.height() <= 0) return;
  }
  const uint32_t base = static_cast<uint32_t>(list_.vertices.size());
  const Vec2 uv[4] = {uvMin, {uvMin.x, uvMax.y}, uvMax, {uvMax.x, uvMin.y}};
  for (int i = 0; i < 4; ++i) list_.vertices.push_back({c[i], uv[i], color});
  const uint32_t first = static_cast<uint32_t>(list_.indices.size());
  // Two triangles share the corner 0 to corner 2 diagonal: base 8 gives 8, 9, 10, 8, 10, 11.
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) list_.indices.push_back(base + k);

  if (!list_.commands.empty()) {
    UiDrawCommand& last = list_.commands.back();
    // Looking no further back than the last command keeps the paint order.
    bool same = last.texture == texture && last.alphaTexture == alphaTexture && last.clip == clip_ &&
                last.firstIndex + last.indexCount == first &&
                (!clip_ || (last.clipMin == clipRect_.min && last.clipMax == clipRect_.max));
    if (same) {
      last.indexCount += 6;
      return;
    }
  }
  UiDrawCommand cmd;
  cmd.texture = texture;
  cmd.firstIndex = first;
  cmd.indexCount = 6;
  cmd.clip = clip_;
  cmd.clipMin = clipRect_.min;
  cmd.clipMax = clipRect_.max;
  cmd.alphaTexture = alphaTexture;
  list_.commands.push_back(std::move(cmd));
}

}  // namespace bw
