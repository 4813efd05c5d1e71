#pragma once
// The rectangle of a UI object, with Unity's semantics: the anchors are
// fractions of the parent's rectangle (min and max corner), the pivot a
// fraction of the own rectangle; anchoredPosition is the pivot's offset from
// the anchor point, sizeDelta what the rectangle adds to the anchors' span.
//
// The object's Transform carries the result: on a screen-overlay canvas a UI
// object's world position is its pivot's position on the screen in pixels
// (origin bottom left), so game code may also move an element by setting its
// transform's position; the rectangle picks that move up.
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace bw {

// An axis-aligned rectangle by its corners.
struct UiRect {
  Vec2 min, max;
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  UiRect intersect(const UiRect& o) const;
};

// A rectangle in texture coordinates (raw image's uvRect), origin bottom left.
struct UvRect {
  BW_RECORD(UvRect)
  float x = 0, y = 0, width = 1, height = 1;
};

class RectTransform : public Component {
  BW_COMPONENT(RectTransform)

 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};

  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 position);
  // Gives the rectangle this size (local units) along one axis (0 x, 1 y)
  // under its current anchors.
  void setSizeAlongAxis(int axis, float size);

  // The own rectangle in local units, relative to the pivot.
  UiRect rect() const;
  // The four corners on the screen, pixels: bottom left, top left, top right,
  // bottom right.
  void screenCorners(Vec2 out[4]) const;
  // Bounds of the corners on the screen, pixels.
  UiRect screenRect() const;
  // A screen point in the own local units (relative to the pivot).
  Vec2 screenToLocal(Vec2 screen) const;
  bool containsScreenPoint(Vec2 screen) const;
  // The parent's RectTransform (null for a root or a parent without one).
  RectTransform* parentRect() const;

  // Writes the rectangle's pivot position into the Transform, taking first a
  // move made through the Transform since the last write.
  void applyToTransform();
  // Takes the Transform's local position as written (a canvas placed by the
  // UI system).
  void acceptTransform();

  void awake() override;

 private:
  Vec2 anchorReference() const;  // the anchor point in the parent's local units
  void takeTransformMove() const;

  mutable Vec2 anchoredPosition_;
  mutable Vec3 written_;  // the local position last written to the Transform
  mutable bool hasWritten_ = false;
};

}  // namespace bw
