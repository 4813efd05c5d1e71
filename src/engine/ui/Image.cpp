/*
 * Turns an image into quads for the UI mesh. draw fits the box to the sprite's aspect if asked,
 * adds the outline around that box, then adds the picture as a cropped quad, a plain quad or up to
 * nine slices. The outline comes before the early returns, so a Filled image at 0 still shows its
 * frame.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/math/Scalar.h"

namespace bw {

BW_REFLECT(Image, Graphic, field("sprite", &Image::sprite), field("type", &Image::imageType),
           field("borderLeft", &Image::borderLeft), field("borderRight", &Image::borderRight),
           field("borderTop", &Image::borderTop), field("borderBottom", &Image::borderBottom),
           field("borderScale", &Image::borderScale), field("fillCenter", &Image::fillCenter),
           field("fillAmount", &Image::fillAmount), field("preserveAspect", &Image::preserveAspect),
           field("outlineColor", &Image::outlineColor), field("outlineWidth", &Image::outlineWidth))

void Image::draw(UiMesh& mesh, const UiRect& r) {
  const Color c = drawColor();
  UiRect box = r;
  // The size checks keep the divisions below off zero. A 200x100 sprite in a 100x100 rectangle has
  // aspect 2, so the box becomes 100x50, centred.
  if (preserveAspect && sprite && sprite->width() > 0 && sprite->height() > 0 && r.width() > 0 && r.height() > 0) {
    float aspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
    Vec2 size = r.size();
    if (size.x / size.y > aspect)
      size.x = size.y * aspect;
    else
      size.y = size.x / aspect;
    Vec2 centre = r.center();
    box = {centre - size * 0.5f, centre + size * 0.5f};
  }
  if (outlineWidth > 0 && outlineColor.a > 0) {
    // Four bands around the box, none under it: a see-through fill keeps its
    // own colour. The tint dims or hides the outline with the rest.
    const Color oc = outlineColor * tint;
    const float w = outlineWidth;
    const Vec2 lo = box.min, hi = box.max;
    // The first two bands take the corners and the side bands stop at the box, so none overlap and
    // a see-through outline blends evenly.
    mesh.quad({lo.x - w, lo.y - w}, {hi.x + w, lo.y}, {0, 0}, {1, 1}, oc, nullptr);
    mesh.quad({lo.x - w, hi.y}, {hi.x + w, hi.y + w}, {0, 0}, {1, 1}, oc, nullptr);
    mesh.quad({lo.x - w, lo.y}, {lo.x, hi.y}, {0, 0}, {1, 1}, oc, nullptr);
    mesh.quad({hi.x, lo.y}, {hi.x + w, hi.y}, {0, 0}, {1, 1}, oc, nullptr);
  }

  if (imageType == Type::Filled) {
    float f = clamp01(fillAmount);
    if (f <= 0) return;
    // Quad and u range are cut by the same fraction, so the picture is cropped, not squeezed: 0.25
    // shows its left quarter.
    mesh.quad(box.min, {box.min.x + box.width() * f, box.max.y}, {0, 0}, {f, 1}, c, sprite);
    return;
  }

  const bool sliced = imageType == Type::Sliced && sprite && sprite->width() > 0 && sprite->height() > 0 &&
                      (borderLeft > 0 || borderRight > 0 || borderTop > 0 || borderBottom > 0);
  if (!sliced) {
    mesh.quad(box.min, box.max, {0, 0}, {1, 1}, c, sprite);
    return;
  }

  const float tw = static_cast<float>(sprite->width()), th = static_cast<float>(sprite->height());
  float bl = std::max(0.0f, borderLeft) * borderScale, br = std::max(0.0f, borderRight) * borderScale;
  float bb = std::max(0.0f, borderBottom) * borderScale, bt = std::max(0.0f, borderTop) * borderScale;
  // Borders wider than the rectangle shrink together.
  if (bl + br > box.width() && bl + br > 0) {
    // Borders of 30 and 50 in a width of 40 give k = 0.5: 15 and 25 remain and the middle column
    // is empty.
    float k = box.width() / (bl + br);
    bl *= k;
    br *= k;
  }
  if (bb + bt > box.height() && bb + bt > 0) {
    float k = box.height() / (bb + bt);
    bb *= k;
    bt *= k;
  }
  const float xs[4] = {box.min.x, box.min.x + bl, box.max.x - br, box.max.x};
  const float ys[4] = {box.min.y, box.min.y + bb, box.max.y - bt, box.max.y};
  // Texture cuts ignore borderScale and the shrinking: a border of 16 in a 64 pixel texture cuts
  // at u 0.25.
  const float us[4] = {0, std::min(1.0f, borderLeft / tw), std::max(0.0f, 1 - borderRight / tw), 1};
  const float vs[4] = {0, std::min(1.0f, borderBottom / th), std::max(0.0f, 1 - borderTop / th), 1};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1 && !fillCenter) continue;
      if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
      mesh.quad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c, sprite);
    }
}

}  // namespace bw
