/*
 * Works out a UI rectangle from its anchors, pivot and size, and keeps its position in step with
 * the object's Transform. Sizes are resolved by walking up the parents on each call, with nothing
 * cached. The position lives both in anchoredPosition_ and in the Transform; written_ remembers
 * the last agreed local position, so a difference from it means that other code moved the object.
 * Changing an anchor, the pivot or the size moves nothing until applyToTransform runs again.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/ui/Canvas.h"

namespace bw {

BW_REFLECT_RECORD(UvRect, field("x", &UvRect::x), field("y", &UvRect::y), field("width", &UvRect::width),
                  field("height", &UvRect::height))

BW_REFLECT(RectTransform, Component, field("anchorMin", &RectTransform::anchorMin),
           field("anchorMax", &RectTransform::anchorMax), field("pivot", &RectTransform::pivot),
           field("sizeDelta", &RectTransform::sizeDelta),
           property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::setAnchoredPosition))

UiRect UiRect::intersect(const UiRect& o) const {
  UiRect r{{std::max(min.x, o.min.x), std::max(min.y, o.min.y)}, {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  // Rectangles that do not overlap give an empty one, never a negative size: 0..10 with 20..30
  // becomes 20..20.
  if (r.max.x < r.min.x) r.max.x = r.min.x;
  if (r.max.y < r.min.y) r.max.y = r.min.y;
  return r;
}

RectTransform* RectTransform::parentRect() const {
  GameObject* p = gameObject().transform().parent();
  return p ? p->getComponent<RectTransform>() : nullptr;
}

UiRect RectTransform::rect() const {
  Vec2 size = sizeDelta;
  // Without a parent rectangle the size is sizeDelta alone. In a parent 400 wide, anchors 0 and 1
  // with sizeDelta -20 give 380, which a pivot of 0.5 lays out as -190..190.
  if (const RectTransform* p = parentRect()) {
    Vec2 ps = p->rect().size();
    size.x += ps.x * (anchorMax.x - anchorMin.x);
    size.y += ps.y * (anchorMax.y - anchorMin.y);
  }
  Vec2 min{-pivot.x * size.x, -pivot.y * size.y};
  return {min, min + size};
}

Vec2 RectTransform::anchorReference() const {
  const RectTransform* p = parentRect();
  if (!p) return {};
  UiRect pr = p->rect();
  Vec2 ps = pr.size();
  Vec2 lo{pr.min.x + ps.x * anchorMin.x, pr.min.y + ps.y * anchorMin.y};
  Vec2 hi{pr.min.x + ps.x * anchorMax.x, pr.min.y + ps.y * anchorMax.y};
  // The pivot also picks the point between the anchors: in a parent spanning -200..200, anchors
  // 0.25 and 0.75 give -100..100, and pivot 0 takes -100.
  return {lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
}

void RectTransform::takeTransformMove() const {
  // Before the first write there is nothing to compare with, and a position read from data would
  // be overwritten.
  if (!hasWritten_) return;
  Vec3 lp = gameObject().transform().localPosition();
  if (lp.x == written_.x && lp.y == written_.y) return;
  Vec2 ref = anchorReference();
  anchoredPosition_ = {lp.x - ref.x, lp.y - ref.y};
  written_ = lp;
}

Vec2 RectTransform::anchoredPosition() const {
  takeTransformMove();
  return anchoredPosition_;
}

void RectTransform::setAnchoredPosition(Vec2 position) {
  if (!position.isFinite()) return;
  // A pending move must be taken before the new value is stored; otherwise applyToTransform would
  // find it and overwrite the new position.
  takeTransformMove();
  anchoredPosition_ = position;
  // Before awake (a data file being read) the Transform is written at awake,
  // once the parent's rectangle is known.
  if (hasWritten_) applyToTransform();
}

void RectTransform::setSizeAlongAxis(int axis, float size) {
  float parent = 0;
  if (const RectTransform* p = parentRect()) parent = axis == 0 ? p->rect().width() : p->rect().height();
  // Solves rect() for sizeDelta: 380 in a parent of 400 with anchors 0 and 1 gives -20.
  if (axis == 0)
    sizeDelta.x = size - parent * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - parent * (anchorMax.y - anchorMin.y);
}

void RectTransform::applyToTransform() {
  takeTransformMove();
  Transform& t = gameObject().transform();
  Vec2 ref = anchorReference();
  Vec3 lp = t.localPosition();
  Vec3 want{ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, lp.z};
  if (want.isFinite() && (want.x != lp.x || want.y != lp.y)) t.setLocalPosition(want);
  // Read back even when nothing was written, so the next comparison is with what the Transform
  // really holds.
  written_ = t.localPosition();
  hasWritten_ = true;
}

void RectTransform::acceptTransform() {
  written_ = gameObject().transform().localPosition();
  hasWritten_ = true;
}

void RectTransform::screenCorners(Vec2 out[4]) const {
  UiRect r = rect();
  const Transform& t = gameObject().transform();
  const Vec2 local[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
  for (int i = 0; i < 4; ++i) {
    Vec3 w = t.transformPoint({local[i].x, local[i].y, 0});
    out[i] = {w.x, w.y};
  }
}

UiRect RectTransform::screenRect() const {
  Vec2 c[4];
  screenCorners(c);
  UiRect r{c[0], c[0]};
  for (int i = 1; i < 4; ++i) {
    r.min = {std::min(r.min.x, c[i].x), std::min(r.min.y, c[i].y)};
    r.max = {std::max(r.max.x, c[i].x), std::max(r.max.y, c[i].y)};
  }
  return r;
}

Vec2 RectTransform::screenToLocal(Vec2 screen) const {
  Vec3 l = gameObject().transform().inverseTransformPoint({screen.x, screen.y, 0});
  return {l.x, l.y};
}

// Tested in local units, so a rotated element is hit by its true shape and not by its screen
// bounds.
bool RectTransform::containsScreenPoint(Vec2 screen) const { return rect().contains(screenToLocal(screen)); }

void RectTransform::awake() {
  // UI objects stay out of the 3D ray casts.
  if (gameObject().layer() == Layers::kDefault) gameObject().setLayer(Layers::kUI);
  // A root canvas is placed on the screen by the canvas itself.
  if (const Canvas* c = gameObject().getComponent<Canvas>(); c && c->isRootCanvas()) {
    if (!hasWritten_) acceptTransform();
    return;
  }
  applyToTransform();
}

}  // namespace bw
