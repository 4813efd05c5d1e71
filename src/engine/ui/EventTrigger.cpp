#include "engine/ui/EventTrigger.h"

namespace bw {

BW_REFLECT(EventTrigger, Component, field("onPointerDown", &EventTrigger::pointerDown),
           field("onPointerUp", &EventTrigger::pointerUp), field("onPointerClick", &EventTrigger::pointerClick),
           field("onBeginDrag", &EventTrigger::beginDrag), field("onDrag", &EventTrigger::drag),
           field("onEndDrag", &EventTrigger::endDrag))

bool EventTrigger::listens(UiEventKind kind) const {
  auto bound = [](const Event<>& e) { return !e.persistentCalls().empty() || e.listenerCount() > 0; };
  switch (kind) {
    case UiEventKind::PointerDown: return bound(pointerDown);
    case UiEventKind::PointerUp: return bound(pointerUp);
    case UiEventKind::PointerClick: return bound(pointerClick);
    // A drag needs somewhere to go: any drag event bound takes all three.
    case UiEventKind::BeginDrag:
    case UiEventKind::Drag:
    case UiEventKind::EndDrag: return bound(beginDrag) || bound(drag) || bound(endDrag);
  }
  return false;
}

}  // namespace bw
