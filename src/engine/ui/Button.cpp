/*
 * Sends pointer clicks through Press, so both routes to onClick obey the same interactable and
 * active checks.
 */
#include "engine/ui/Button.h"

namespace bw {

BW_REFLECT(Button, Selectable, field("onClick", &Button::onClick), op("Press", &Button::Press))

void Button::Press() {
  if (!interactable || !isActiveAndEnabled()) return;
  onClick.invoke();
}

void Button::onPointerClick(const PointerEventData&) { Press(); }

}  // namespace bw
