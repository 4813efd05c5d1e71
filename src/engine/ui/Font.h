#pragma once
// The UI's typeface: DejaVu Sans for Latin and Cyrillic with Droid Sans
// Fallback for Chinese (Droid Sans Fallback alone has no Latin or Cyrillic
// letters) and Symbola for emoji, found among the system fonts. Each character takes the first
// font that has it; glyphs are rasterised by FreeType into a shared atlas
// texture and runs shaped by HarfBuzz. Needs no GPU: layout and measurement
// work headless.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vec2.h"
#include "engine/render/Texture.h"

namespace bw {

struct PlacedGlyph {
  Vec2 min, max;          // pixels, relative to the text block's top left (y up, so mostly negative)
  Vec2 atlasMin, atlasMax;  // atlas pixels
  int line = 0;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  std::vector<float> lineWidths;  // pixels
  float lineHeight = 0;           // pixels, line spacing applied
  float width = 0, height = 0;    // pixels
  uint64_t atlasGeneration = 0;   // atlas contents the glyph places refer to
};

class Font {
 public:
  // The shared font; logs once and draws nothing when no font file is found.
  static Font& shared();
  // Font files used, in order of preference: $BRASSWICK_FONT,
  // assets/fonts/*.ttf, the system DejaVu Sans, Droid Sans Fallback and Symbola.
  static std::vector<std::string> candidatePaths();

  ~Font();
  bool loaded() const;

  // Lays out UTF-8 `text` at `pixelSize`, wrapping at `maxWidth` pixels
  // (<= 0: no wrapping) between words and between CJK characters; "\n"
  // breaks lines.
  TextLayout layout(std::string_view text, int pixelSize, float maxWidth, float lineSpacing);
  // Whether the font has a glyph for every character of UTF-8 `text`.
  bool covers(std::string_view text) const;

  // The glyph atlas: coverage in every channel (drawn with alphaTexture).
  const std::shared_ptr<Texture>& atlas() const { return atlas_; }
  // Bumped when the atlas is cleared; layouts of older generations are redone.
  uint64_t atlasGeneration() const { return generation_; }

 private:
  Font();
  struct Glyph;
  struct Impl;
  const Glyph* glyph(size_t face, unsigned index, int pixelSize);
  bool setSize(size_t face, int pixelSize);
  void clearAtlas();

  std::unique_ptr<Impl> impl_;
  std::shared_ptr<Texture> atlas_;
  uint64_t generation_ = 1;
};

}  // namespace bw
