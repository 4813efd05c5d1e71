#pragma once
// A text label: UTF-8 (Latin, Cyrillic, Chinese) shaped with HarfBuzz and
// drawn from the shared glyph atlas in Droid Sans Fallback.
#include <memory>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace bw {

enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
BW_ENUM_RANGE(TextAnchor, UpperLeft, LowerRight);

class Text : public Graphic {
  BW_COMPONENT(Text)

 public:
  enum class HorizontalOverflow { Wrap = 0, Overflow = 1 };
  enum class VerticalOverflow { Truncate = 0, Overflow = 1 };

  std::string text;
  int fontSize = 14;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
  VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
  float lineSpacing = 1;

  Text() { raycastTarget = false; }

  // Size of the whole text in canvas units: unwrapped width, and the height
  // when wrapped to the current rectangle's width.
  float preferredWidth() const;
  float preferredHeight() const;
  // Screen rectangle of the glyphs as last laid out (empty before the first
  // layout or for an empty text).
  UiRect glyphScreenBounds() const;

  void draw(UiMesh& mesh, const UiRect& localRect) override;

 private:
  const TextLayout& layoutFor(float width, float pixelsPerUnit) const;
  struct Cache;
  mutable std::shared_ptr<Cache> cache_;
};
BW_ENUM_RANGE(Text::HorizontalOverflow, Wrap, Overflow);
BW_ENUM_RANGE(Text::VerticalOverflow, Truncate, Overflow);

}  // namespace bw
