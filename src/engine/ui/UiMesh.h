#pragma once
// Builds the overlay's draw list: quads in an element's local units,
// transformed to screen pixels, batched by texture and clip rectangle. Large
// opaque quads are listed as covers, so the 3D pass can skip what they hide.
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/DrawLists.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace bw {

class UiMesh {
 public:
  explicit UiMesh(UiDrawList& list) : list_(list) {}

  // Local units to screen pixels for the following quads.
  void setTransform(const Mat4& localToScreen) { transform_ = localToScreen; }
  void setClip(bool clip, const UiRect& rect = {});
  // A quad from `min` to `max` (local units) with texture coordinates
  // `uvMin`..`uvMax` (origin bottom left). A null texture draws plain colour.
  void quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, const TextureRef& texture,
            bool alphaTexture = false);
  // A quad given in screen pixels, not transformed.
  void screenQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, const TextureRef& texture,
                  bool alphaTexture = false);

 private:
  // Pixels a side below which an opaque quad is not listed as a cover.
  static constexpr float kMinCoverSide = 128;
  // Square pixels up to which a plain quad may be drawn in a textured call.
  static constexpr float kMaxRidingArea = 200 * 200;
  void emit(const Vec2 corners[4], Vec2 uvMin, Vec2 uvMax, Color color, const TextureRef& texture, bool alphaTexture);
  // The large upright opaque quads drawn so far, and where they are in the list.
  struct CoverQuad {
    Vec2 quadMin, quadMax;    // the quad's bounds
    Vec2 coverMin, coverMax;  // what of it is shown (clipped)
    uint32_t firstVertex = 0, firstIndex = 0;
    bool holed = false;
  };
  // The part of the screen the opaque quad with these corners and bounds
  // shows, when it is large and upright.
  bool coverOf(const Vec2 corners[4], Vec2 lo, Vec2 hi, CoverQuad& out) const;
  // Lists a cover, or, inside an earlier one, cuts it out of that quad, which
  // it would overdraw.
  void addCover(const CoverQuad& cover);
  void cutHole(CoverQuad& under, Vec2 lo, Vec2 hi);
  UiDrawList& list_;
  std::vector<CoverQuad> coverQuads_;
  Mat4 transform_;
  bool clip_ = false;
  UiRect clipRect_;
};

}  // namespace bw
