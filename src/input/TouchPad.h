#pragma once
// The on-screen look pad: reports the pointer movement of this frame on its
// area, in pixels. Every pointer-down and drag event counts once: the events
// of one frame add up, and a frame without movement reads zero, whether the
// finger rests on the pad or has left it.
#include <cstdint>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace bw {

class TouchPad : public Component,
               public PointerDownHandler,
               public DragHandler,
               public PointerUpHandler,
               public InitializePotentialDragHandler {
  BW_COMPONENT(TouchPad)

 public:
  float x = 0, y = 0;  // pointer movement of this frame, pixels (zeroed in a frame without movement)

  // Pointer events on the pad; `delta` is the movement since the previous event.
  void pointerDown(Vec2 delta);
  void drag(Vec2 delta);
  void pointerUp();

  // The movement of the current frame in pixels, whichever component asks
  // first: zero unless a down or drag event arrived in this frame.
  Vec2 movement() const;

  // The UI's pointer events on the pad's area.
  void onInitializePotentialDrag(PointerEventData& data) override { data.useDragThreshold = false; }
  void onPointerDown(const PointerEventData& data) override { pointerDown(data.delta); }
  void onDrag(const PointerEventData& data) override { drag(data.delta); }
  void onPointerUp(const PointerEventData&) override { pointerUp(); }

  void update() override;

 private:
  bool drag_ = false;
  int64_t lastDragFrameNumber = -1;  // rendered-frame count at the latest down or drag
};

}  // namespace bw
