#pragma once
// A scroll list: the content rectangle moves inside the viewport (clip it
// with a RectMask on the viewport) by dragging and by the mouse wheel, and
// stays within it (clamped).
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace bw {

class ScrollRect : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
  BW_COMPONENT(ScrollRect)

 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // default: this object's rectangle
  bool horizontal = false;
  bool vertical = true;
  bool clamped = true;
  float scrollSensitivity = 40;  // canvas units a wheel notch

  // 0 bottom, 1 top.
  float verticalNormalizedPosition() const;
  void setVerticalNormalizedPosition(float t);
  // Moves the content by `delta` canvas units, kept within bounds.
  void scrollBy(Vec2 delta);
  // Keeps the content within the viewport (the UI system calls it every frame).
  void clampContent();

  void onInitializePotentialDrag(PointerEventData& data) override;
  void onBeginDrag(const PointerEventData& data) override;
  void onDrag(const PointerEventData& data) override;
  void onEndDrag(const PointerEventData& data) override;
  void onScroll(const PointerEventData& data) override;

 private:
  RectTransform* viewRect() const;
  Vec2 pixelsToUnits(Vec2 pixels) const;
  bool dragging_ = false;
};

}  // namespace bw
