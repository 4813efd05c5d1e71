#pragma once
// Base of the interactive elements (Button, Slider, InputField): the
// interactable flag and the colour tint of the target graphic for the normal,
// highlighted (mouse over), pressed and disabled states.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace bw {

struct ColorBlock {
  BW_RECORD(ColorBlock)
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
  BW_COMPONENT(Selectable)

 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // default: the graphic on the same object
  ColorBlock colors;

  bool isPressed() const { return pressCount_ > 0; }
  bool isHighlighted() const { return hovered_; }
  // Applies the state's tint to the target graphic (the UI system calls it
  // every frame).
  void updateTint();

  void awake() override;
  void onDisable() override;
  void onPointerDown(const PointerEventData& data) override;
  void onPointerUp(const PointerEventData& data) override;
  void onPointerEnter(const PointerEventData& data) override;
  void onPointerExit(const PointerEventData& data) override;

 protected:
  int pressCount_ = 0;  // pointers holding it down
  bool hovered_ = false;
};

}  // namespace bw
