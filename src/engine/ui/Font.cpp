/*
 * Turns UTF-8 text into positioned quads over a shared glyph atlas, using FreeType for rasters and
 * HarfBuzz for shaping. A layout call splits the text into paragraphs, each into runs of one font,
 * shapes them, groups the glyphs into clusters, wraps those into lines and then places every
 * visible glyph. Placing asks the glyph cache, which rasterises on first use and may grow or empty
 * the atlas on the way. Emptying bumps the generation, which tells holders of earlier layouts that
 * their atlas places no longer apply. Face sizes, the shaping buffer and the atlas are state
 * shared by all calls.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "engine/core/AssetDir.h"
#include "engine/core/EngineContext.h"
#include "engine/log/Log.h"

namespace bw {

namespace {

constexpr int kAtlasStart = 1024;
// The atlas starts square and doubles both sides, 1024 to 2048 to 4096, before it is emptied
// instead.
constexpr int kAtlasMax = 4096;
constexpr int kMaxPixelSize = 512;
// Symbola (fonts-symbola) draws emoji as plain outlines, in the text's own
// colour, so that a save named with one shows it.
const char* const kSystemFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                    "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"};

// Code point at byte `i` of `s`; 0xFFFD for a broken sequence.
uint32_t decodeAt(std::string_view s, size_t i) {
  // Past the end gives 0, not 0xFFFD.
  if (i >= s.size()) return 0;
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return 0xFFFD;
  // The mask drops the length bits of the lead byte: 0x1F for one extra byte, 0x0F for two, 0x07
  // for three. For E4 BD A0 the lead gives 4, then 0x13D, then 0x4F60.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    uint8_t n = b(i + static_cast<size_t>(k));
    if ((n & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (n & 0x3F);
  }
  return cp;
}

bool isSpace(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0; }

// Characters shared by every script (spaces, digits, punctuation) stay in
// the font of the run around them.
bool isNeutral(uint32_t cp) { return cp < 0x80 && !((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z'); }

// A stray continuation byte counts as one, so a walk over broken text still moves on. The length
// comes from the lead byte alone and can reach past the end of a truncated text.
size_t sequenceLength(unsigned char c) { return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

// Scripts written without spaces: a line may break between any two characters.
bool isCjk(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

}  // namespace

// A glyph with w of 0 is a valid entry: a space, or one that could not be rendered, cached so it
// is not tried again.
struct Font::Glyph {
  int w = 0, h = 0, left = 0, top = 0;
  int ax = 0, ay = 0;  // atlas position of the bottom-left pixel
};

struct Font::Impl {
  struct Face {
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    // The pixel size last set on the face; 0 until the first one.
    int currentSize = 0;
  };
  FT_Library library = nullptr;
  // The order is the order of preference, and an index into it is part of each glyph's cache key,
  // so faces are not reordered once loaded.
  std::vector<Face> faces;
  hb_buffer_t* buffer = nullptr;
  std::unordered_map<uint64_t, Glyph> glyphs;
  // The atlas fills in shelves: shelfX and shelfY are the next free spot, shelfHeight the tallest
  // glyph on the current shelf. Starting at 1 and stepping one pixel extra keeps an empty pixel
  // around each glyph, so linear filtering does not pick up a neighbour.
  int shelfX = 1, shelfY = 1, shelfHeight = 0;

  // The first font with a glyph for `cp`; the first font when none has one.
  size_t faceFor(uint32_t cp) const {
    for (size_t i = 0; i < faces.size(); ++i)
      if (FT_Get_Char_Index(faces[i].face, cp) != 0) return i;
    // Callers that must know whether the glyph exists ask has() as well.
    return 0;
  }
  bool has(size_t face, uint32_t cp) const { return FT_Get_Char_Index(faces[face].face, cp) != 0; }
};

std::vector<std::string> Font::candidatePaths() {
  std::vector<std::string> out;
  if (const char* env = std::getenv("BRASSWICK_FONT"); env && *env) out.emplace_back(env);
  std::string assets = defaultAssetDir();
  if (const EngineContext* e = EngineContext::current()) assets = e->assetDir;
  std::error_code ec;
  std::vector<std::string> found;
  // With the error code, a fonts directory that does not exist yields no entries instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(assets + "/fonts", ec)) {
    auto ext = entry.path().extension().string();
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") found.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting makes the choice of font the same on every run.
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
  for (const char* p : kSystemFonts) out.emplace_back(p);
  return out;
}

Font& Font::shared() {
  static Font font;
  return font;
}

Font::Font() : impl_(std::make_unique<Impl>()) {
  atlas_ = std::make_shared<Texture>("ui.glyphs", kAtlasStart, kAtlasStart);
  atlas_->linearFilter = true;
  // Registered before FreeType starts, so atlas() has a texture even when no font loads.
  TextureLibrary::instance().add(atlas_);
  if (FT_Init_FreeType(&impl_->library) != 0) {
    Log::error("UI font: FreeType did not start; texts are not drawn");
    impl_->library = nullptr;
    return;
  }
  std::string missing;
  for (const std::string& p : candidatePaths()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) {
      missing += (missing.empty() ? "" : ", ") + p;
      continue;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(impl_->library, p.c_str(), 0, &face) != 0 || !face) {
      Log::warning("UI font: cannot read " + p);
      continue;
    }
    Impl::Face f;
    f.face = face;
    // The HarfBuzz font takes its own reference to the face; the destructor releases both.
    f.hb = hb_ft_font_create_referenced(face);
    impl_->faces.push_back(f);
  }
  if (impl_->faces.empty()) {
    Log::error("UI font: no font found (tried " + missing +
               "); texts are not drawn. Install fonts-dejavu-core and fonts-droid-fallback.");
    return;
  }
  if (!missing.empty()) Log::warning("UI font: not found: " + missing + "; some characters may not show");
  impl_->buffer = hb_buffer_create();
}

Font::~Font() {
  if (impl_->buffer) hb_buffer_destroy(impl_->buffer);
  // Fonts and faces go before the library, because FT_Done_FreeType destroys the faces that still
  // belong to it.
  for (auto& f : impl_->faces) {
    hb_font_destroy(f.hb);
    FT_Done_Face(f.face);
  }
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

bool Font::loaded() const { return !impl_->faces.empty(); }

bool Font::setSize(size_t face, int pixelSize) {
  if (face >= impl_->faces.size()) return false;
  Impl::Face& f = impl_->faces[face];
  if (f.currentSize == pixelSize) return true;
  if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
  // HarfBuzz caches the scale of the face, so it has to be told of a new size or it would shape
  // with the old advances.
  hb_ft_font_changed(f.hb);
  f.currentSize = pixelSize;
  return true;
}

bool Font::covers(std::string_view text) const {
  if (!loaded()) return false;
  for (size_t i = 0; i < text.size(); i += sequenceLength(static_cast<unsigned char>(text[i]))) {
    const uint32_t cp = decodeAt(text, i);
    if (cp == '\n' || cp == '\r') continue;
    // faceFor() falls back to the first font, so has() must confirm the glyph is there.
    if (cp == 0xFFFD || !impl_->has(impl_->faceFor(cp), cp)) return false;
  }
  return true;
}

void Font::clearAtlas() {
  impl_->glyphs.clear();
  impl_->shelfX = impl_->shelfY = 1;
  impl_->shelfHeight = 0;
  std::fill(atlas_->pixels().begin(), atlas_->pixels().end(), 0);
  atlas_->touch();
  ++generation_;
}

// Returns the cached glyph, rasterising it first if needed, or null when the size cannot be set or
// the bitmap exceeds the largest atlas. The pointer holds only until the atlas is next cleared, so
// callers copy what they need before asking for another glyph.
const Font::Glyph* Font::glyph(size_t faceIndex, unsigned index, int pixelSize) {
  // The face takes the top 8 bits, the pixel size the 24 below and the glyph index the low 32.
  // Sizes are clamped to 512 in layout(), so the fields do not overlap.
  const uint64_t key = (static_cast<uint64_t>(faceIndex) << 56) | (static_cast<uint64_t>(pixelSize) << 32) | index;
  if (auto it = impl_->glyphs.find(key); it != impl_->glyphs.end()) return &it->second;
  if (!setSize(faceIndex, pixelSize)) return nullptr;
  FT_Face face = impl_->faces[faceIndex].face;
  Glyph g;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    if (g.w > 0 && g.h > 0) {
      if (g.w + 2 > kAtlasMax || g.h + 2 > kAtlasMax) return nullptr;
      Impl& im = *impl_;
      // Also moves the cursor: a glyph too wide for the rest of the shelf opens a new one above.
      // At width 1024 with shelfX 1000, a glyph 30 wide needs 1031 and so starts the next shelf at
      // x 1.
      auto fits = [&] {
        if (im.shelfX + g.w + 1 > atlas_->width()) {
          im.shelfY += im.shelfHeight + 1;
          im.shelfX = 1;
          im.shelfHeight = 0;
        }
        return im.shelfY + g.h + 1 <= atlas_->height() && im.shelfX + g.w + 1 <= atlas_->width();
      };
      while (!fits()) {
        if (atlas_->width() < kAtlasMax) {
          // Grow, keeping the glyphs where they are (rows count from the bottom).
          const int ow = atlas_->width(), oh = atlas_->height();
          // Rows are copied one at a time because the row length doubles. Glyph positions stay
          // valid, so growing does not bump the generation.
          std::vector<uint8_t> old = atlas_->pixels();
          atlas_->resize(ow * 2, oh * 2);
          for (int y = 0; y < oh; ++y)
            std::memcpy(&atlas_->pixels()[static_cast<size_t>(y) * static_cast<size_t>(ow * 2) * 4],
                        &old[static_cast<size_t>(y) * static_cast<size_t>(ow) * 4], static_cast<size_t>(ow) * 4);
        } else {
          Log::warning("UI font: glyph atlas full; starting it afresh");
          clearAtlas();
        }
      }
      g.ax = im.shelfX;
      g.ay = im.shelfY;
      im.shelfX += g.w + 1;
      im.shelfHeight = std::max(im.shelfHeight, g.h);
      const FT_Bitmap& b = face->glyph->bitmap;
      const int aw = atlas_->width();
      auto& px = atlas_->pixels();
      for (int row = 0; row < g.h; ++row) {
        const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
        // FreeType's first row is the top one, while atlas rows count from the bottom: with ay 5
        // and h 10, row 0 lands on y 14 and row 9 on y 5.
        const int y = g.ay + (g.h - 1 - row);
        uint8_t* dst = &px[(static_cast<size_t>(y) * static_cast<size_t>(aw) + static_cast<size_t>(g.ax)) * 4];
        for (int x = 0; x < g.w; ++x) std::memset(dst + x * 4, src[x], 4);
      }
      atlas_->touch();
    }
  }
  // Stored only now, after any clearAtlas() above, which would have dropped the entry.
  return &impl_->glyphs.emplace(key, g).first->second;
}

TextLayout Font::layout(std::string_view text, int pixelSize, float maxWidth, float lineSpacing) {
  TextLayout out;
  out.atlasGeneration = generation_;
  if (!loaded() || text.empty()) return out;
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  if (!(lineSpacing > 0) || !std::isfinite(lineSpacing)) lineSpacing = 1;
  float ascender = 0, height = 0;
  for (size_t i = 0; i < impl_->faces.size(); ++i) {
    if (!setSize(i, pixelSize)) continue;
    const FT_Size_Metrics& m = impl_->faces[i].face->size->metrics;
    // The largest metrics of all faces are used, so lines keep the same height whichever fonts
    // they mix. FreeType gives them in 1/64 pixel.
    ascender = std::max(ascender, static_cast<float>(m.ascender) / 64.0f);
    height = std::max(height, static_cast<float>(m.height) / 64.0f);
  }
  const float lineH = height * lineSpacing;
  out.lineHeight = lineH;

  struct Shaped {
    size_t face;
    unsigned codepoint;  // glyph index
    float xAdvance, xOffset, yOffset;
  };
  struct Cluster {
    size_t firstGlyph = 0, endGlyph = 0;
    float advance = 0;
    bool space = false, breakBefore = false;
  };
  int line = 0;
  size_t start = 0;
  // The <= lets a text ending in a newline produce a last empty line: "a\n" makes two.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view para = text.substr(start, end - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);

    // Runs of one font each, shaped in the paragraph's context.
    std::vector<Shaped> glyphs;
    std::vector<uint32_t> clusterOf;  // byte offset in the paragraph, per glyph
    for (size_t i = 0; i < para.size();) {
      size_t face = impl_->faceFor(decodeAt(para, i));
      size_t j = i;
      while (j < para.size()) {
        const uint32_t cp = decodeAt(para, j);
        const bool stays = isNeutral(cp) ? impl_->has(face, cp) : impl_->faceFor(cp) == face;
        if (!stays) break;
        j += sequenceLength(static_cast<unsigned char>(para[j]));
      }
      // A neutral character that no font has does not even stay in its own run; taking it alone
      // keeps the loop moving.
      if (j == i) j = i + sequenceLength(static_cast<unsigned char>(para[i]));
      j = std::min(j, para.size());
      setSize(face, pixelSize);
      hb_buffer_t* buf = impl_->buffer;
      hb_buffer_reset(buf);
      // The whole paragraph is passed with the run as a range, so cluster values are byte offsets
      // in the paragraph, as decodeAt() below needs.
      hb_buffer_add_utf8(buf, para.data(), static_cast<int>(para.size()), static_cast<unsigned>(i),
                         static_cast<int>(j - i));
      hb_buffer_guess_segment_properties(buf);
      hb_shape(impl_->faces[face].hb, buf, nullptr, 0);
      unsigned count = 0;
      hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
      hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
      for (unsigned k = 0; k < count; ++k) {
        glyphs.push_back({face, info[k].codepoint, static_cast<float>(pos[k].x_advance) / 64.0f,
                          static_cast<float>(pos[k].x_offset) / 64.0f, static_cast<float>(pos[k].y_offset) / 64.0f});
        clusterOf.push_back(info[k].cluster);
      }
      i = j;
    }

    // Glyphs from the same byte offset form one cluster and are never split, so a line cannot
    // break inside a ligature or between a letter and its mark.
    std::vector<Cluster> clusters;
    uint32_t prevCp = 0;
    for (size_t i = 0; i < glyphs.size();) {
      Cluster c;
      c.firstGlyph = i;
      const uint32_t cl = clusterOf[i];
      while (i < glyphs.size() && clusterOf[i] == cl) c.advance += glyphs[i++].xAdvance;
      c.endGlyph = i;
      const uint32_t cp = decodeAt(para, cl);
      c.space = isSpace(cp);
      // A break is never allowed before a space, so spaces stay at the end of the line they
      // follow.
      if (!clusters.empty())
        c.breakBefore = (clusters.back().space && !c.space) || (isCjk(cp) && !c.space) || (isCjk(prevCp) && !c.space);
      prevCp = cp;
      clusters.push_back(c);
    }

    // Greedy line breaking at the break opportunities; a word longer than
    // the line breaks between characters.
    std::vector<std::pair<size_t, size_t>> lines;
    const size_t n = clusters.size();
    size_t lineStart = 0;
    float width = 0;
    for (size_t i = 0; i < n;) {
      size_t j = i + 1;
      while (j < n && !clusters[j].breakBefore) ++j;
      float wordW = 0, trailing = 0;
      for (size_t k = i; k < j; ++k) wordW += clusters[k].advance;
      for (size_t k = j; k-- > i && clusters[k].space;) trailing += clusters[k].advance;
      // Trailing spaces may hang over the edge: with a limit of 100 and 60 used, a word of 45 that
      // includes a space of 5 still fits.
      const float ink = wordW - trailing;
      if (maxWidth > 0 && i > lineStart && width + ink > maxWidth + 0.5f) {
        lines.push_back({lineStart, i});
        lineStart = i;
        width = 0;
      }
      if (maxWidth > 0 && i == lineStart && ink > maxWidth + 0.5f) {
        float w = 0;
        for (size_t k = i; k < j; ++k) {
          // Requiring k > lineStart puts at least one cluster on each line, however narrow the
          // limit. Five clusters of 30 in a width of 100 split into three and two, and the 60 left
          // over carries on as the width of the open line.
          if (k > lineStart && !clusters[k].space && w + clusters[k].advance > maxWidth + 0.5f) {
            lines.push_back({lineStart, k});
            lineStart = k;
            w = 0;
          }
          w += clusters[k].advance;
        }
        width = w;
        i = j;
        continue;
      }
      width += wordW;
      i = j;
    }
    // Runs for an empty paragraph too, which then counts as one blank line.
    lines.push_back({lineStart, n});

    for (const auto& [a, b] : lines) {
      float pen = 0, inkWidth = 0;
      const float baseline = -(ascender + static_cast<float>(line) * lineH);
      for (size_t k = a; k < b; ++k) {
        const Cluster& c = clusters[k];
        for (size_t gi = c.firstGlyph; gi < c.endGlyph; ++gi) {
          const Shaped& s = glyphs[gi];
          const Glyph* g = glyph(s.face, s.codepoint, pixelSize);
          if (g && g->w > 0) {
            PlacedGlyph p;
            // Only the drawn position is rounded to whole pixels; the pen keeps its fractions, so
            // rounding errors do not add up along the line.
            p.min = {std::round(pen + s.xOffset) + static_cast<float>(g->left),
                     std::round(baseline + s.yOffset) + static_cast<float>(g->top - g->h)};
            p.max = p.min + Vec2{static_cast<float>(g->w), static_cast<float>(g->h)};
            p.atlasMin = {static_cast<float>(g->ax), static_cast<float>(g->ay)};
            p.atlasMax = p.atlasMin + Vec2{static_cast<float>(g->w), static_cast<float>(g->h)};
            p.line = line;
            out.glyphs.push_back(p);
          }
          pen += s.xAdvance;
        }
        // Spaces within the line count once ink follows them; those at its end do not.
        if (!c.space) inkWidth = pen;
      }
      out.lineWidths.push_back(inkWidth);
      out.width = std::max(out.width, inkWidth);
      ++line;
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  out.height = static_cast<float>(line) * lineH;
  // Limits the redo to one, since a text whose own glyphs overfill the atlas would otherwise
  // recurse without end.
  static thread_local bool retrying = false;
  if (out.atlasGeneration != generation_ && !retrying) {
    // The atlas started afresh midway: lay out again against the new one.
    retrying = true;
    TextLayout again = layout(text, pixelSize, maxWidth, lineSpacing);
    retrying = false;
    return again;
  }
  return out;
}

}  // namespace bw
