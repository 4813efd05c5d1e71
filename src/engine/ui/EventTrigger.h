#pragma once
// Pointer events of an element as Event fields, for binding in data files:
//
//   {"type": "EventTrigger", "fields": {
//      "onPointerDown": [{"target": "HUD/Keypad", "component": "KeyButton", "operation": "ButtonDown", "argument": 3}],
//      "onPointerUp":   [{"target": "HUD/Keypad", "component": "KeyButton", "operation": "ButtonUp", "argument": 3}]}}
//
// It takes only the events that have calls or listeners (a press when any of
// down, up and click has them), so a trigger with no drag calls inside a
// scroll list leaves the dragging to the list.
#include "engine/scene/Event.h"
#include "engine/ui/PointerEvents.h"

namespace bw {

enum class UiEventKind { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

class EventTrigger : public Component,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler {
  BW_COMPONENT(EventTrigger)

 public:
  // Data keys "onPointerDown", "onPointerUp", "onPointerClick",
  // "onBeginDrag", "onDrag", "onEndDrag".
  Event<> pointerDown;
  Event<> pointerUp;
  Event<> pointerClick;
  Event<> beginDrag;
  Event<> drag;
  Event<> endDrag;

  // Whether the event of `kind` has anything bound.
  bool listens(UiEventKind kind) const;

  void onPointerDown(const PointerEventData&) override { pointerDown.invoke(); }
  void onPointerUp(const PointerEventData&) override { pointerUp.invoke(); }
  void onPointerClick(const PointerEventData&) override { pointerClick.invoke(); }
  void onBeginDrag(const PointerEventData&) override { beginDrag.invoke(); }
  void onDrag(const PointerEventData&) override { drag.invoke(); }
  void onEndDrag(const PointerEventData&) override { endDrag.invoke(); }
};

}  // namespace bw
