#pragma once
// The base of the containers that place their active children in order (a
// grid of cells, vertical and horizontal lists). A child with a LayoutElement
// whose ignoreLayout is set keeps its own place.
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bw {

struct Padding {
  BW_RECORD(Padding)
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
  BW_COMPONENT(LayoutGroup)

 public:
  Padding padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // The children it places, in order.
  std::vector<RectTransform*> layoutChildren() const;
  // Places the children (the UI system calls it every frame, parents first).
  virtual void arrange() = 0;
  // What the layout needs, canvas units.
  virtual Vec2 preferredSize() const = 0;

 protected:
  RectTransform* ownRect() const;
  // Puts a child's top-left corner at `pos` (from the container's top left,
  // y down) with `size`.
  static void place(RectTransform& child, Vec2 pos, Vec2 size);
};

// Preferred size of an element for layouts: its LayoutElement, else the
// preferred size of its own layout group or text, else its rectangle.
Vec2 preferredSizeOf(const RectTransform& rect);

}  // namespace bw
