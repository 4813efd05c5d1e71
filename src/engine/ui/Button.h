#pragma once
// A clickable element: a press and release on it raises onClick.
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace bw {

class Button : public Selectable, public PointerClickHandler {
  BW_COMPONENT(Button)

 public:
  Event<> onClick;

  // Raises onClick when interactable (also bound as "Press").
  void Press();
  void onPointerClick(const PointerEventData& data) override;
};

}  // namespace bw
