/*
 * Registers the reflected fields of Graphic, tint left out, and gives the default hit test, which
 * misses when the object has no RectTransform.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(Graphic, Component, field("color", &Graphic::color), field("raycastTarget", &Graphic::raycastTarget),
           field("drawn", &Graphic::drawn))

RectTransform* Graphic::rectTransform() const { return gameObject().getComponent<RectTransform>(); }

bool Graphic::hits(Vec2 screen) const {
  const RectTransform* rt = rectTransform();
  return rt && rt->containsScreenPoint(screen);
}

}  // namespace bw
