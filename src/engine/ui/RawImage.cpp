/*
 * Draws one quad over the rectangle, turning uvRect's origin and size into two opposite texture
 * corners.
 */
#include "engine/ui/RawImage.h"

namespace bw {

BW_REFLECT(RawImage, Graphic, field("texture", &RawImage::texture), field("uvRect", &RawImage::uvRect))

void RawImage::draw(UiMesh& mesh, const UiRect& r) {
  mesh.quad(r.min, r.max, {uvRect.x, uvRect.y}, {uvRect.x + uvRect.width, uvRect.y + uvRect.height}, drawColor(),
            texture);
}

}  // namespace bw
