#include "engine/ui/EventTrigger.h"

namespace bw {

BW_REFLECT(EventTrigger, Component, field("onPointerDown", &EventTrigger::pointerDown),
           field("onPointerUp", &EventTrigger::pointerUp), field("onPointerClick", &EventTrigger::pointerClick),
           field("onBeginDrag", &EventTrigger::beginDrag), field("onDrag", &EventTrigger::drag),
           field("onEndDrag", &EventTrigger::endDrag))

bool EventTrigger::listens(UiEventKind kind) const {
  auto bound = [](const Event<>& e) { return !e.persistentCalls().empty() || e.listenerCount() > 0; };
  switch (kind) {
    // The up and the click go to the element that took the down, so any of
    // the three bound takes the press.
    case UiEventKind::PointerDown:
    case UiEventKind::PointerUp: return bound(pointerDown) || bound(pointerUp) || bound(pointerClick);
    case UiEventKind::PointerClick: return bound(pointerClick);
    // A drag needs somewhere to go: any drag event bound takes all three.
    case UiEventKind::BeginDrag:
    case UiEventKind::Drag:
    case UiEventKind::EndDrag: return bound(beginDrag) || bound(drag) || bound(endDrag);
  }
  return false;
}

}  // namespace bw
