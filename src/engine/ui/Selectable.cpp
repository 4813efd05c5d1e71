/*
 * Tracks hover and press state from pointer events and shows it as a tint on the target graphic.
 * Each handler updates its state and then calls updateTint, which derives the colour afresh from
 * the flags, so no previous colour has to be restored.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT_RECORD(ColorBlock, field("normalColor", &ColorBlock::normalColor),
                  field("highlightedColor", &ColorBlock::highlightedColor),
                  field("pressedColor", &ColorBlock::pressedColor), field("disabledColor", &ColorBlock::disabledColor))

BW_REFLECT(Selectable, Component, field("interactable", &Selectable::interactable),
           field("targetGraphic", &Selectable::targetGraphic), field("colors", &Selectable::colors))

void Selectable::awake() {
  // A graphic that is already set is kept.
  if (!targetGraphic) targetGraphic.reset(gameObject().getComponent<Graphic>());
  updateTint();
}

void Selectable::onDisable() {
  // Drops presses and hover, so the element doesn't come back looking held when enabled again.
  pressCount_ = 0;
  hovered_ = false;
  updateTint();
}

void Selectable::updateTint() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  // The order is the priority: disabled beats pressed, and pressed beats highlighted.
  if (!interactable)
    g->tint = colors.disabledColor;
  else if (isPressed())
    g->tint = colors.pressedColor;
  else if (hovered_)
    g->tint = colors.highlightedColor;
  else
    g->tint = colors.normalColor;
}

void Selectable::onPointerDown(const PointerEventData&) {
  if (!interactable) return;
  ++pressCount_;
  updateTint();
}

void Selectable::onPointerUp(const PointerEventData&) {
  // Not tied to interactable, so a press begun earlier still ends. The check absorbs an up whose
  // down was ignored.
  if (pressCount_ > 0) --pressCount_;
  updateTint();
}

void Selectable::onPointerEnter(const PointerEventData&) {
  hovered_ = true;
  updateTint();
}

void Selectable::onPointerExit(const PointerEventData&) {
  hovered_ = false;
  updateTint();
}

}  // namespace bw
