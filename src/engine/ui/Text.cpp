/*
 * Lays out a label's text and emits one textured quad per visible glyph in screen pixels. Layouts
 * are cached by their inputs and the atlas generation, so unchanged text is not shaped again.
 * Drawing lays out at the real pixel size on the screen, whereas the preferred sizes are measured
 * in canvas units at fontSize. draw also records the bounds of the quads it emitted, which
 * glyphScreenBounds returns until the next draw.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"

namespace bw {

BW_REFLECT(Text, Graphic, field("text", &Text::text), field("fontSize", &Text::fontSize),
           field("alignment", &Text::alignment), field("horizontalOverflow", &Text::horizontalOverflow),
           field("verticalOverflow", &Text::verticalOverflow), field("lineSpacing", &Text::lineSpacing))

namespace {

// One cached layout with the inputs it was made from.
struct Slot {
  std::string text;
  int px = 0;
  float width = 0;
  float spacing = 0;
  uint64_t generation = 0;
  bool valid = false;
  TextLayout layout;
};

const TextLayout& cachedLayout(Slot& s, const std::string& text, int px, float width, float spacing) {
  Font& font = Font::shared();
  // A changed atlas generation makes the stored glyph coordinates stale even when the text is the
  // same. The string is compared last, after the cheap numbers.
  if (!s.valid || s.px != px || s.width != width || s.spacing != spacing || s.generation != font.atlasGeneration() ||
      s.text != text) {
    s.layout = font.layout(text, px, width, spacing);
    s.text = text;
    s.px = px;
    s.width = width;
    s.spacing = spacing;
    // Taken from the layout itself, so the slot is tied to the atlas state its coordinates belong
    // to.
    s.generation = s.layout.atlasGeneration;
    s.valid = true;
  }
  return s.layout;
}

}  // namespace

struct Text::Cache {
  // Drawing and measuring differ in size and width, so a shared slot would be laid out anew at
  // each switch between them.
  Slot draw, measure;
  UiRect bounds;
};

float Text::preferredWidth() const {
  if (!cache_) cache_ = std::make_shared<Cache>();
  if (fontSize <= 0) return 0;
  // A width of 0 means no wrapping.
  return cachedLayout(cache_->measure, text, fontSize, 0, lineSpacing).width;
}

float Text::preferredHeight() const {
  if (!cache_) cache_ = std::make_shared<Cache>();
  if (fontSize <= 0) return 0;
  float width = 0;
  // At least 1, because a collapsed rectangle would otherwise pass 0 and turn wrapping off.
  if (horizontalOverflow == HorizontalOverflow::Wrap)
    if (const RectTransform* rt = rectTransform()) width = std::max(1.0f, rt->rect().width());
  return cachedLayout(cache_->measure, text, fontSize, width, lineSpacing).height;
}

UiRect Text::glyphScreenBounds() const { return cache_ ? cache_->bounds : UiRect{}; }

const TextLayout& Text::layoutFor(float width, float pixelsPerUnit) const {
  if (!cache_) cache_ = std::make_shared<Cache>();
  // A fontSize of 14 at 1.5 pixels per unit gives 21 pixels. The caller must pass a finite scale,
  // which draw checks beforehand.
  int px = static_cast<int>(std::lround(static_cast<float>(fontSize) * pixelsPerUnit));
  return cachedLayout(cache_->draw, text, std::max(px, 1), width, lineSpacing);
}

void Text::draw(UiMesh& mesh, const UiRect& localRect) {
  if (!cache_) cache_ = std::make_shared<Cache>();
  // Cleared before the early returns, so text that isn't drawn leaves no old bounds behind.
  cache_->bounds = {};
  const RectTransform* rt = rectTransform();
  if (!rt || text.empty() || fontSize <= 0) return;
  Font& font = Font::shared();
  if (!font.loaded()) return;
  const UiRect sr = rt->screenRect();
  // A rectangle 200 units wide covering 300 pixels gives 1.5. With no width to compare, the
  // Transform's scale stands in.
  const float ppu = localRect.width() > 0 ? sr.width() / localRect.width()
                                          : std::fabs(gameObject().transform().lossyScale().x);
  if (!(ppu > 0) || !std::isfinite(ppu)) return;
  const bool wrap = horizontalOverflow == HorizontalOverflow::Wrap;
  // Refers into the cache's draw slot, so it holds only until that slot is laid out again.
  const TextLayout& L = layoutFor(wrap ? std::max(1.0f, sr.width()) : 0, ppu);
  if (L.glyphs.empty() || L.lineHeight <= 0) return;

  int lines = static_cast<int>(L.lineWidths.size());
  if (verticalOverflow == VerticalOverflow::Truncate)
    lines = std::min(lines, static_cast<int>(std::floor((sr.height() + 0.5f) / L.lineHeight)));
  if (lines <= 0) return;
  const float blockH = static_cast<float>(lines) * L.lineHeight;
  const int a = static_cast<int>(alignment);
  // The enum runs row by row in threes: MiddleRight is 5, so column 2 and row 1.
  const int column = std::clamp(a, 0, 8) % 3, row = std::clamp(a, 0, 8) / 3;
  // Screen y grows upwards, so this is the upper edge of the block; for the bottom row it lies
  // blockH above the rectangle's lower edge.
  float top = row == 0 ? sr.max.y : row == 1 ? sr.center().y + blockH * 0.5f : sr.min.y + blockH;
  top = std::round(top);

  const auto& atlas = font.atlas();
  const float aw = static_cast<float>(atlas->width()), ah = static_cast<float>(atlas->height());
  const Color c = drawColor();
  bool any = false;
  UiRect bounds;
  for (const PlacedGlyph& g : L.glyphs) {
    if (g.line >= lines) continue;
    // Each line is aligned by its own width, not by that of the widest.
    const float lineW = L.lineWidths[static_cast<size_t>(g.line)];
    float left = column == 0 ? sr.min.x : column == 1 ? sr.center().x - lineW * 0.5f : sr.max.x - lineW;
    left = std::round(left);
    Vec2 min{left + g.min.x, top + g.min.y}, max{left + g.max.x, top + g.max.y};
    mesh.screenQuad(min, max, {g.atlasMin.x / aw, g.atlasMin.y / ah}, {g.atlasMax.x / aw, g.atlasMax.y / ah}, c, atlas,
                    true);
    // The first quad sets the bounds; growing them from an empty rectangle would stretch them to
    // the screen's origin.
    if (!any) {
      bounds = {min, max};
      any = true;
    } else {
      bounds.min = {std::min(bounds.min.x, min.x), std::min(bounds.min.y, min.y)};
      bounds.max = {std::max(bounds.max.x, max.x), std::max(bounds.max.y, max.y)};
    }
  }
  cache_->bounds = bounds;
}

}  // namespace bw
