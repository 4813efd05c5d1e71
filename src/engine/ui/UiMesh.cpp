#include "engine/ui/UiMesh.h"

#include <algorithm>
#include <cmath>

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
  for (int i = 0; i < 4; ++i)
    if (!c[i].isFinite()) return;
  const float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
  const float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
  if (clip_) {
    if (x1 <= clipRect_.min.x || x0 >= clipRect_.max.x || y1 <= clipRect_.min.y || y0 >= clipRect_.max.y) return;
    if (clipRect_.width() <= 0 || clipRect_.height() <= 0) return;
  }
  // A large opaque panel is drawn without blending and hides the 3D view;
  // a small plain quad (a button, a frame) rides along in a textured call,
  // where the texture fetch it does not use costs less than a call of its own.
  const bool opaque = !texture && color.a >= 1.0f && x1 - x0 >= kMinCoverSide && y1 - y0 >= kMinCoverSide;
  const bool plainRider = !texture && !opaque && (x1 - x0) * (y1 - y0) <= kMaxRidingArea;
  CoverQuad cover;
  const bool covering = opaque && coverOf(c, {x0, y0}, {x1, y1}, cover);
  if (covering) addCover(cover);
  const uint32_t base = static_cast<uint32_t>(list_.vertices.size());
  const Vec2 uv[4] = {uvMin, {uvMin.x, uvMax.y}, uvMax, {uvMax.x, uvMin.y}};
  for (int i = 0; i < 4; ++i) list_.vertices.push_back({c[i], uv[i], color, texture ? 0.0f : 1.0f});
  const uint32_t first = static_cast<uint32_t>(list_.indices.size());
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) list_.indices.push_back(base + k);
  if (covering) {
    cover.firstVertex = base;
    cover.firstIndex = first;
    coverQuads_.push_back(cover);
  }

  if (!list_.commands.empty()) {
    UiDrawCommand& last = list_.commands.back();
    const bool sameState = last.opaque == opaque && last.clip == clip_ && last.firstIndex + last.indexCount == first &&
                           (!clip_ || (last.clipMin == clipRect_.min && last.clipMax == clipRect_.max));
    const bool sameTexture = last.texture == texture && last.alphaTexture == alphaTexture;
    if (sameState && (sameTexture || (plainRider && last.texture))) {
      last.ridersOnly = last.ridersOnly && plainRider;
      last.indexCount += 6;
      return;
    }
    // Small plain quads so far: they ride along in this texture's call.
    if (sameState && texture && !last.texture && last.ridersOnly) {
      last.texture = texture;
      last.alphaTexture = alphaTexture;
      last.ridersOnly = false;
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
  cmd.opaque = opaque;
  cmd.ridersOnly = plainRider;
  list_.commands.push_back(std::move(cmd));
}

bool UiMesh::coverOf(const Vec2 c[4], Vec2 lo, Vec2 hi, CoverQuad& out) const {
  // Only an upright rectangle is its own bounds; a turned one covers less.
  const float eps = 0.01f;
  const bool upright = (std::abs(c[0].x - c[1].x) < eps && std::abs(c[2].x - c[3].x) < eps &&
                        std::abs(c[0].y - c[3].y) < eps && std::abs(c[1].y - c[2].y) < eps) ||
                       (std::abs(c[0].y - c[1].y) < eps && std::abs(c[2].y - c[3].y) < eps &&
                        std::abs(c[0].x - c[3].x) < eps && std::abs(c[1].x - c[2].x) < eps);
  if (!upright) return false;
  out.quadMin = lo;
  out.quadMax = hi;
  if (clip_) {
    lo = {std::max(lo.x, clipRect_.min.x), std::max(lo.y, clipRect_.min.y)};
    hi = {std::min(hi.x, clipRect_.max.x), std::min(hi.y, clipRect_.max.y)};
  }
  // Small quads (buttons, bars) save too little of the 3D pass to be worth a clear each.
  if (hi.x - lo.x < kMinCoverSide || hi.y - lo.y < kMinCoverSide) return false;
  out.coverMin = lo;
  out.coverMax = hi;
  return true;
}

void UiMesh::addCover(const CoverQuad& cover) {
  const Vec2 lo = cover.coverMin, hi = cover.coverMax;
  auto inside = [&](Vec2 min, Vec2 max) { return lo.x >= min.x && lo.y >= min.y && hi.x <= max.x && hi.y <= max.y; };
  // The nearest quad below that holds this one draws no pixel of it that stays.
  for (size_t i = coverQuads_.size(); i-- > 0;) {
    if (!inside(coverQuads_[i].coverMin, coverQuads_[i].coverMax)) continue;
    if (!coverQuads_[i].holed) cutHole(coverQuads_[i], lo, hi);
    break;
  }
  bool listed = false;
  for (const UiCover& k : list_.covers) listed = listed || inside(k.min, k.max);
  if (!listed) list_.covers.push_back({lo, hi});
}

void UiMesh::cutHole(CoverQuad& under, Vec2 lo, Vec2 hi) {
  const Vec2 a = under.quadMin, b = under.quadMax;
  // The frame around the hole: below, above, left, right.
  const UiRect pieces[4] = {{a, {b.x, lo.y}}, {{a.x, hi.y}, b}, {{a.x, lo.y}, {lo.x, hi.y}}, {{hi.x, lo.y}, {b.x, hi.y}}};
  const Color color = list_.vertices[under.firstVertex].color;
  std::vector<uint32_t> added;
  bool reused = false;
  auto place = [&](uint32_t base, const UiRect& r) {
    const Vec2 corners[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
    for (int k = 0; k < 4; ++k) list_.vertices[base + k].position = corners[k];
  };
  for (const UiRect& r : pieces) {
    if (r.width() <= 0 || r.height() <= 0) continue;
    if (!reused) {
      place(under.firstVertex, r);
      reused = true;
      continue;
    }
    const uint32_t base = static_cast<uint32_t>(list_.vertices.size());
    for (int k = 0; k < 4; ++k) list_.vertices.push_back({{}, {0, 0}, color, 1.0f});
    place(base, r);
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) added.push_back(base + k);
  }
  if (!reused) place(under.firstVertex, {a, a});  // wholly overdrawn: nothing of it is left
  under.holed = true;
  if (added.empty()) return;
  // The new pieces follow the quad in its command; what comes later moves on.
  const uint32_t at = under.firstIndex + 6, n = static_cast<uint32_t>(added.size());
  list_.indices.insert(list_.indices.begin() + at, added.begin(), added.end());
  for (UiDrawCommand& c : list_.commands) {
    if (c.firstIndex >= at)
      c.firstIndex += n;
    else if (c.firstIndex + c.indexCount >= at)
      c.indexCount += n;
  }
  for (CoverQuad& q : coverQuads_)
    if (q.firstIndex >= at) q.firstIndex += n;
}

}  // namespace bw
