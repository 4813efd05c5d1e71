#pragma once
// Base of the drawn UI elements (Image, RawImage, Text). Elements draw in
// hierarchy order, parents under children; a graphic with raycastTarget
// takes pointer input (even when fully transparent, or not drawn at all).
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMesh.h"

namespace bw {

class Graphic : public Component {
  BW_COMPONENT(Graphic)

 public:
  Color color = Color::white();
  bool raycastTarget = true;
  // Multiplies `color` when drawn: the tint of a button's state. Not saved.
  Color tint = Color::white();
  // False: left out of the overlay whatever its colour and tint, yet still
  // laid out and, with raycastTarget, still hit by pointers (the touch
  // buttons on the desktop, which their keys press).
  bool drawn = true;

  RectTransform* rectTransform() const;
  // The colour it is drawn with.
  Color drawColor() const { return color * tint; }
  // Adds its quads (local units of its RectTransform).
  virtual void draw(UiMesh& mesh, const UiRect& localRect) = 0;
  // Whether a screen point hits it (inside its rectangle by default).
  virtual bool hits(Vec2 screen) const;
};

}  // namespace bw
