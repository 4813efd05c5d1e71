#pragma once
// A texture drawn over the rectangle with a tint, showing the part uvRect of
// it (catalogue pictures, render targets).
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace bw {

class RawImage : public Graphic {
  BW_COMPONENT(RawImage)

 public:
  TextureRef texture;  // null: plain colour
  UvRect uvRect;

  void draw(UiMesh& mesh, const UiRect& localRect) override;
};

}  // namespace bw
