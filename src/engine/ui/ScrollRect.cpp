/*
 * Moves a content rectangle inside a viewport by changing its anchored position. Drags and wheel
 * steps both end in scrollBy, which drops the disabled axes and then lets clampContent pull the
 * content back. Bounds are compared in the viewport's local units, and the resulting move is
 * converted to the units of the content's parent before it is applied. The normalized position is
 * computed from the same bounds on each call and is not stored, so it follows any other movement
 * of the content.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Scalar.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(ScrollRect, Component, field("content", &ScrollRect::content), field("viewport", &ScrollRect::viewport),
           field("horizontal", &ScrollRect::horizontal), field("vertical", &ScrollRect::vertical),
           field("clamped", &ScrollRect::clamped), field("scrollSensitivity", &ScrollRect::scrollSensitivity),
           property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                    &ScrollRect::setVerticalNormalizedPosition))

namespace {

// The content's bounds in the viewport's local units.
UiRect contentInView(const RectTransform& view, const RectTransform& content) {
  // Goes through screen pixels, the one space both rectangles share, so content and viewport may
  // differ in scale or parent. All four corners are needed in case one is rotated against the
  // other.
  Vec2 c[4];
  content.screenCorners(c);
  UiRect r{view.screenToLocal(c[0]), view.screenToLocal(c[0])};
  for (int i = 1; i < 4; ++i) {
    Vec2 p = view.screenToLocal(c[i]);
    r.min = {std::min(r.min.x, p.x), std::min(r.min.y, p.y)};
    r.max = {std::max(r.max.x, p.x), std::max(r.max.y, p.y)};
  }
  return r;
}

// How far the content must move (viewport units) to stay within the view:
// aligned to the top (left) when smaller, else covering it.
float clampOffset(float viewMin, float viewMax, float contentMin, float contentMax, bool alignMax) {
  // With a view of 0..100, content at -150..50 leaves a gap above and moves by 50, while content
  // at -150..120 covers the view and stays. Content 40 high at 0..40 fits, so with alignMax it
  // moves by 60 to touch the top.
  const float view = viewMax - viewMin, size = contentMax - contentMin;
  if (size <= view) return alignMax ? viewMax - contentMax : viewMin - contentMin;
  if (contentMax < viewMax) return viewMax - contentMax;
  if (contentMin > viewMin) return viewMin - contentMin;
  return 0;
}

}  // namespace

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return gameObject().getComponent<RectTransform>();
}

Vec2 ScrollRect::pixelsToUnits(Vec2 pixels) const {
  const RectTransform* v = viewRect();
  Vec3 s = v ? v->gameObject().transform().lossyScale() : Vec3{1, 1, 1};
  // A scale of zero yields no movement instead of a division by zero.
  return {s.x != 0 ? pixels.x / s.x : 0, s.y != 0 ? pixels.y / s.y : 0};
}

void ScrollRect::scrollBy(Vec2 delta) {
  RectTransform* c = content.get();
  if (!c || !delta.isFinite()) return;
  if (!horizontal) delta.x = 0;
  if (!vertical) delta.y = 0;
  if (delta.x == 0 && delta.y == 0) return;
  // Applied in full first; clampContent then measures the new place and takes back the excess.
  c->setAnchoredPosition(c->anchoredPosition() + delta);
  if (clamped) clampContent();
}

void ScrollRect::clampContent() {
  RectTransform* c = content.get();
  const RectTransform* v = viewRect();
  // Without a viewport the object's own rectangle serves, which may be the content itself; there
  // is then nothing to clamp against.
  if (!c || !v || c == v) return;
  const UiRect view = v->rect();
  const UiRect r = contentInView(*v, *c);
  Vec2 move{0, 0};
  if (horizontal) move.x = clampOffset(view.min.x, view.max.x, r.min.x, r.max.x, false);
  if (vertical) move.y = clampOffset(view.min.y, view.max.y, r.min.y, r.max.y, true);
  // Ignores rounding noise, which would otherwise rewrite the position again and again while the
  // content rests at an edge.
  if (std::fabs(move.x) < 1e-4f && std::fabs(move.y) < 1e-4f) return;
  // Viewport units to the content's parent's units.
  Vec3 vs = v->gameObject().transform().lossyScale();
  Vec3 ps{1, 1, 1};
  if (GameObject* p = c->gameObject().transform().parent()) ps = p->transform().lossyScale();
  // Scaling by the viewport gives pixels, dividing by the parent gives its units: a move of 10
  // with scales 2 and 4 becomes 5.
  Vec2 d{ps.x != 0 ? move.x * vs.x / ps.x : 0, ps.y != 0 ? move.y * vs.y / ps.y : 0};
  c->setAnchoredPosition(c->anchoredPosition() + d);
}

float ScrollRect::verticalNormalizedPosition() const {
  const RectTransform* c = content.get();
  const RectTransform* v = viewRect();
  if (!c || !v || c == v) return 1;
  const UiRect view = v->rect();
  const UiRect r = contentInView(*v, *c);
  // The height that doesn't fit is the whole scroll range. Content that fits has no range and
  // reports 1, the top.
  const float extra = r.height() - view.height();
  if (extra <= 0) return 1;
  // With the view's top at 100, a range of 200 and the content's top at 150, 50 units are hidden
  // above and the result is 1 - 50 / 200 = 0.75.
  return clamp01(1 - (view.max.y - r.max.y < 0 ? (r.max.y - view.max.y) / extra : 0));
}

void ScrollRect::setVerticalNormalizedPosition(float t) {
  RectTransform* c = content.get();
  const RectTransform* v = viewRect();
  if (!c || !v || c == v || !std::isfinite(t)) return;
  const UiRect view = v->rect();
  const UiRect r = contentInView(*v, *c);
  const float extra = r.height() - view.height();
  if (extra <= 0) return;
  // Inverse of the getter: 0.75 with a range of 200 puts the content's top 50 above the view's
  // top.
  const float wantTop = view.max.y + (1 - clamp01(t)) * extra;
  Vec3 vs = v->gameObject().transform().lossyScale();
  Vec3 ps{1, 1, 1};
  if (GameObject* p = c->gameObject().transform().parent()) ps = p->transform().lossyScale();
  const float dy = (wantTop - r.max.y) * (ps.y != 0 ? vs.y / ps.y : 1);
  c->setAnchoredPosition(c->anchoredPosition() + Vec2{0, dy});
}

// Leaves the event's drag threshold setting as it came, so a press need not turn into a scroll at
// once.
void ScrollRect::onInitializePotentialDrag(PointerEventData&) {}

void ScrollRect::onBeginDrag(const PointerEventData&) { dragging_ = true; }

void ScrollRect::onDrag(const PointerEventData& data) {
  // Movement counts only between a begin and an end of a drag.
  if (!dragging_) return;
  scrollBy(pixelsToUnits(data.delta));
}

void ScrollRect::onEndDrag(const PointerEventData&) { dragging_ = false; }

void ScrollRect::onScroll(const PointerEventData& data) {
  // Wheel up shows what is above: the content moves down.
  scrollBy({data.scrollDelta.x * scrollSensitivity, -data.scrollDelta.y * scrollSensitivity});
}

}  // namespace bw
