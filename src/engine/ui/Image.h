#pragma once
// A tinted picture or plain rectangle. Sliced images keep their borders (in
// texture pixels) at the size of the picture and stretch the middle; filled
// images show the part `fillAmount` of the picture, from the left. An
// outline is a frame of its own colour just outside the rectangle, so a
// light mark still reads against a light background (the crosshair on the
// sky).
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace bw {

class Image : public Graphic {
  BW_COMPONENT(Image)

 public:
  enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
  TextureRef sprite;  // null: plain colour
  Type imageType = Type::Simple;
  // Nine-slice borders in texture pixels.
  float borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  // Canvas units a texture pixel of a border covers.
  float borderScale = 1;
  bool fillCenter = true;
  float fillAmount = 1;  // 0..1, Filled
  bool preserveAspect = false;
  Color outlineColor = Color::clear();
  float outlineWidth = 0;  // canvas units; 0: no outline

  void draw(UiMesh& mesh, const UiRect& localRect) override;
};
BW_ENUM_RANGE(Image::Type, Simple, Filled);

}  // namespace bw
