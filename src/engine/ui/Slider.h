#pragma once
// A value between minValue and maxValue set by dragging along the slider.
// onValueChanged is raised only when the value actually changes.
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace bw {

class Slider : public Selectable, public InitializePotentialDragHandler, public DragHandler {
  BW_COMPONENT(Slider)

 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  Ref<RectTransform> fillRect;    // stretched from the start to the value
  Ref<RectTransform> handleRect;  // placed at the value
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Event<float> onValueChanged;

  float value() const { return value_; }
  // Clamps (and rounds with wholeNumbers); raises onValueChanged if it changed.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void awake() override;
  void onPointerDown(const PointerEventData& data) override;
  void onInitializePotentialDrag(PointerEventData& data) override;
  void onDrag(const PointerEventData& data) override;
  // Places the fill and the handle for the current value.
  void updateVisuals();

 private:
  float clampValue(float v) const;
  void setFromPointer(Vec2 screen);
  // Data files and the automation script's `set`: no event; clamped once
  // the slider is created.
  void setRaw(float v);
  bool created_ = false;
  float value_ = 0;
};
BW_ENUM_RANGE(Slider::Direction, LeftToRight, TopToBottom);

}  // namespace bw
