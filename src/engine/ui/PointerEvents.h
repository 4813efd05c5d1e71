#pragma once
// Pointer events of the UI: what a handler receives, and the handler
// interfaces that components implement to receive them.
//
//   class Joystick : public bw::Component, public bw::PointerDownHandler,
//                    public bw::DragHandler, public bw::PointerUpHandler { ... };
//
// The topmost element under the pointer that takes pointer input
// (a Graphic with raycastTarget) is hit; each event goes to the nearest
// object, from the hit one upwards, with an active component that handles
// it. The element that took the pointer down also gets the pointer up and the
// drags of that pointer, wherever the pointer goes.
#include "engine/math/Vec2.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace bw {

struct PointerEventData {
  // -1 the mouse, 0.. touches, 99 the automation script's `click`,
  // kShortcutPointer for a desktop shortcut (see Shortcut).
  int pointerId = 0;
  Vec2 position;       // screen pixels, origin bottom left
  Vec2 delta;          // movement since this pointer's previous event, pixels
  Vec2 pressPosition;  // where the pointer went down
  Vec2 scrollDelta;    // wheel notches of a scroll event, up positive
  bool dragging = false;
  // Cleared by an InitializePotentialDragHandler that wants drags from the
  // first pixel of movement (sliders, sticks).
  bool useDragThreshold = true;
  bool fromShortcut = false;
  Ref<GameObject> pointerPress;  // the object that took the pointer down
  Ref<GameObject> hit;           // the element under the pointer at this event
};

constexpr int kShortcutPointer = -1000;

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void onPointerDown(const PointerEventData& data) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void onPointerUp(const PointerEventData& data) = 0;
};
// A down and an up on the same element.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick(const PointerEventData& data) = 0;
};
// The mouse entering or leaving an element (hover).
class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void onPointerEnter(const PointerEventData& data) = 0;
};
class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void onPointerExit(const PointerEventData& data) = 0;
};
// Called at the pointer down on the element that will get the drags.
class InitializePotentialDragHandler {
 public:
  virtual ~InitializePotentialDragHandler() = default;
  virtual void onInitializePotentialDrag(PointerEventData& data) = 0;
};
class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void onBeginDrag(const PointerEventData& data) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void onDrag(const PointerEventData& data) = 0;
};
class EndDragHandler {
 public:
  virtual ~EndDragHandler() = default;
  virtual void onEndDrag(const PointerEventData& data) = 0;
};
// The mouse wheel over an element.
class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void onScroll(const PointerEventData& data) = 0;
};

}  // namespace bw
