// Emoji in texts (a save named "🚗 car", a chat line): the UI font falls
// back to a face that has them and draws each as a glyph of its own.
#include <gtest/gtest.h>

#include "engine/ui/Font.h"

namespace bw {
namespace {

TEST(EmojiFont, EmojiAreCoveredAndDrawn) {
  Font& font = Font::shared();
  ASSERT_TRUE(font.loaded());
  // A car, a grinning face, a rocket, a heart, a house: pictographs,
  // emoticons and transport symbols.
  for (const char* emoji : {"\xF0\x9F\x9A\x97", "\xF0\x9F\x98\x80", "\xF0\x9F\x9A\x80", "\xE2\x9D\xA4",
                            "\xF0\x9F\x8F\xA0"}) {
    EXPECT_TRUE(font.covers(emoji)) << emoji;
    TextLayout layout = font.layout(emoji, 32, 0, 1);
    ASSERT_EQ(layout.glyphs.size(), 1u) << emoji;
    const PlacedGlyph& g = layout.glyphs[0];
    EXPECT_GT(g.max.x - g.min.x, 8) << emoji << ": a glyph of some width, not an empty box";
    EXPECT_GT(g.atlasMax.x - g.atlasMin.x, 8) << emoji;
  }
  // Mixed with Latin and Chinese in one line, every character is there.
  EXPECT_TRUE(font.covers("\xF0\x9F\x9A\x97 car \xE6\xB1\xBD\xE8\xBD\xA6"));
}

}  // namespace
}  // namespace bw
