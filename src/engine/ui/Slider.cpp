/*
 * Holds a number within a range and shows it by moving the anchors of a fill and a handle
 * rectangle. Pointer positions become a fraction of the track, then a value, and go through
 * setValue, which raises onValueChanged only on a real change. Loading and setValueWithoutNotify
 * reach the same visuals without the event.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/log/Refusal.h"
#include "engine/math/Scalar.h"
#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(Slider, Selectable, field("fillRect", &Slider::fillRect), field("handleRect", &Slider::handleRect),
           field("direction", &Slider::direction), field("minValue", &Slider::minValue),
           field("maxValue", &Slider::maxValue), field("wholeNumbers", &Slider::wholeNumbers),
           property("value", &Slider::value, &Slider::setRaw), field("onValueChanged", &Slider::onValueChanged),
           op("SetValue", &Slider::setValue))

float Slider::clampValue(float v) const {
  // The range may be given backwards; std::clamp needs its bounds in order.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::setValueWithoutNotify(float v) {
  if (refuseNonFiniteOn("Slider", gameObject().path(), "value", v)) return;
  value_ = clampValue(v);
  updateVisuals();
}

void Slider::setValue(float v) {
  if (refuseNonFiniteOn("Slider", gameObject().path(), "value", v)) return;
  const float nv = clampValue(v);
  // Compared after rounding, so with whole numbers a drag from 3.1 to 3.3 raises nothing.
  if (nv == value_) return;
  value_ = nv;
  updateVisuals();
  onValueChanged.invoke(nv);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A backwards one works: 7.5 in 10..0 gives 0.25.
  if (maxValue == minValue) return 0;
  return clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * clamp01(t)); }

void Slider::setRaw(float v) {
  // Until awake the value is kept as given, since the range may not have been read yet; awake then
  // clamps it.
  if (!created_) {
    value_ = v;
    return;
  }
  setValueWithoutNotify(v);
}

void Slider::awake() {
  Selectable::awake();
  created_ = true;
  value_ = std::isfinite(value_) ? clampValue(value_) : minValue;
  updateVisuals();
}

void Slider::updateVisuals() {
  const int axis = direction == Direction::BottomToTop || direction == Direction::TopToBottom ? 1 : 0;
  const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  const float t = normalizedValue();
  auto set = [axis](Vec2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
  // At t = 0.25 the fill spans 0..0.25, or 0.75..1 when reversed, with the handle at 0.25 or 0.75.
  if (RectTransform* fill = fillRect.get()) {
    set(fill->anchorMin, reverse ? 1 - t : 0);
    set(fill->anchorMax, reverse ? 1 : t);
  }
  if (RectTransform* handle = handleRect.get()) {
    set(handle->anchorMin, reverse ? 1 - t : t);
    set(handle->anchorMax, reverse ? 1 - t : t);
  }
}

void Slider::setFromPointer(Vec2 screen) {
  const RectTransform* area = nullptr;
  // Anchors are fractions of the parent, so measuring in the handle's parent puts the handle under
  // the pointer.
  if (handleRect && handleRect->parentRect()) area = handleRect->parentRect();
  else if (fillRect && fillRect->parentRect()) area = fillRect->parentRect();
  else area = gameObject().getComponent<RectTransform>();
  if (!area) return;
  const int axis = direction == Direction::BottomToTop || direction == Direction::TopToBottom ? 1 : 0;
  const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  const UiRect r = area->rect();
  const Vec2 local = area->screenToLocal(screen);
  const float size = axis == 0 ? r.width() : r.height();
  // Written this way round, the test also turns away a NaN size.
  if (!(size > 0)) return;
  // On a track spanning -100..100, a local x of -50 gives 0.25, or 0.75 when reversed.
  float t = ((axis == 0 ? local.x - r.min.x : local.y - r.min.y)) / size;
  if (reverse) t = 1 - t;
  setNormalizedValue(clamp01(t));
}

void Slider::onPointerDown(const PointerEventData& data) {
  Selectable::onPointerDown(data);
  // A shortcut still counts as a press in the base class but leaves the value alone.
  if (interactable && !data.fromShortcut) setFromPointer(data.position);
}

void Slider::onInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::onDrag(const PointerEventData& data) {
  if (interactable) setFromPointer(data.position);
}

}  // namespace bw
