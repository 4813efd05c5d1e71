// Text through FreeType and HarfBuzz, and the overlay's draw list: all of it
// headless, with no GPU.
#include "UiFixture.h"
#include "engine/scene/Layers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

namespace bw::test {
namespace {

// Widths are checked against ranges and limits, not exact values, since the advances come from the
// installed font. Line counts are taken from the number of entries in lineWidths.
TEST(UiFont, CoversLatinCyrillicAndChineseAndMeasuresThem) {
  Font& font = Font::shared();
  // Stops the test here when there is no font, as every measurement below needs real glyphs.
  ASSERT_TRUE(font.loaded()) << "install fonts-droid-fallback";
  for (const char* s : {"Thruster", "Ускоритель", "推进器"}) EXPECT_TRUE(font.covers(s)) << s;

  // A line width of 0 means no wrapping, so the text stays on one line. Three full-width
  // characters at size 40 come to about 120, the middle of the range checked.
  const TextLayout cjk = font.layout("推进器", 40, 0, 1);
  EXPECT_EQ(cjk.glyphs.size(), 3u);
  EXPECT_GT(cjk.width, 100);
  EXPECT_LT(cjk.width, 140);
  EXPECT_EQ(cjk.lineWidths.size(), 1u);

  // Latin wraps between words, Chinese between characters, "\n" always.
  const TextLayout words = font.layout("one two three four five", 20, 90, 1);
  // The limit passed in is 90; the half pixel on top of it below leaves room for rounding in the
  // measured widths.
  EXPECT_GT(words.lineWidths.size(), 2u);
  for (float w : words.lineWidths) EXPECT_LE(w, 90.5f);
  const TextLayout chars = font.layout("推进器推进器推进器推进器", 20, 100, 1);
  // Twelve characters about 20 wide against a limit of 100: whether four or five fit on a line,
  // the result is three lines.
  EXPECT_EQ(chars.lineWidths.size(), 3u);
  // The empty line between the two breaks counts as a line of its own, and a width of 0 turns off
  // wrapping but not the breaks in the text.
  EXPECT_EQ(font.layout("a\n\nb", 20, 0, 1).lineWidths.size(), 3u);
  // A word longer than the line breaks inside.
  const TextLayout longWord = font.layout("Supercalifragilistic", 20, 60, 1);
  EXPECT_GT(longWord.lineWidths.size(), 2u);
  for (float w : longWord.lineWidths) EXPECT_LE(w, 60.5f);
  // Broken UTF-8 lays out without harm.
  EXPECT_NO_FATAL_FAILURE(font.layout(std::string("ok\xE6\x8E", 4), 20, 0, 1));
}

TEST_F(UiTest, TheDrawListBatchesQuadsAndTextsUseTheGlyphAtlas) {
  auto picture = std::make_shared<Texture>("ui.test.picture", 4, 4);
  // Registered before the scene is built, so that the name in the RawImage's texture field has
  // something to resolve to.
  TextureLibrary::instance().add(picture);
  buildObjects(canvas(R"([
    {"name": "A", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [-300, 0]}},
                                 {"type": "Image", "fields": {"color": "#ff0000"}}]},
    {"name": "B", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [-150, 0]}},
                                 {"type": "Image", "fields": {"color": "#00ff00"}}]},
    {"name": "Picture", "components": [{"type": "RectTransform"},
        {"type": "RawImage", "fields": {"texture": "ui.test.picture", "uvRect": {"x": 0.5, "width": 0.5}}}]},
    {"name": "Caption", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [300, 0], "sizeDelta": [400, 100]}},
        {"type": "Text", "fields": {"text": "推进器", "fontSize": 48, "alignment": 4, "color": [1, 1, 0, 1]}}]},
    {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]}
  ])"));
  frame();
  UiDrawList list;
  ui_.collectUi(scene(), list);
  // A, B and the picture share the first command, and the caption needs a second because it draws
  // from the glyph atlas. The inactive object adds nothing.
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_EQ(list.commands[0].texture, picture);
  // Each quad takes four vertices and six indices, so three quads make 18 indices.
  EXPECT_EQ(list.commands[0].indexCount, 18u) << "two small plain quads ride along in the picture's call";
  // Vertices 0 to 7 belong to A and B, which have no texture, and 8 to 11 to the picture. The
  // per-vertex flag is what tells them apart inside one call bound to the picture's texture.
  for (size_t v = 0; v < 12; ++v) EXPECT_EQ(list.vertices[v].plain, v < 8 ? 1.0f : 0.0f) << "vertex " << v;
  EXPECT_EQ(list.commands[1].texture, Font::shared().atlas());
  EXPECT_TRUE(list.commands[1].alphaTexture);
  EXPECT_EQ(list.commands[1].indexCount, 18u) << "three glyphs";

  // Quad A: 100x100 around (660, 540), drawn red.
  EXPECT_EQ(list.vertices[0].position, Vec2(610, 490));
  // Vertices 0 and 2 of a quad are opposite corners, lowest and highest. The screen's centre is
  // (960, 540), so an anchored x of -300 puts A's centre at 660, and its sides 50 away from that.
  EXPECT_EQ(list.vertices[2].position, Vec2(710, 590));
  EXPECT_EQ(list.vertices[0].color, Color(1, 0, 0, 1));
  // The raw image shows the right half of its texture.
  EXPECT_EQ(list.vertices[8].uv, Vec2(0.5f, 0));
  // The uvRect gives only x and width, so u runs from 0.5 to 1 while v keeps its full range of 0
  // to 1.
  EXPECT_EQ(list.vertices[10].uv, Vec2(1, 1));

  // The glyphs sit centred in the caption's rectangle, and the atlas holds
  // their coverage.
  const UiRect rect = component<RectTransform>("Canvas/Caption")->screenRect();
  const UiRect glyphs = component<Text>("Canvas/Caption")->glyphScreenBounds();
  EXPECT_NEAR(glyphs.center().x, rect.center().x, 6);
  EXPECT_NEAR(glyphs.center().y, rect.center().y, 12);
  EXPECT_GT(glyphs.width(), 120);
  const auto& atlas = *Font::shared().atlas();
  // Steps one glyph at a time, six indices each; the first and third index of a glyph lead to its
  // opposite corners.
  for (uint32_t i = list.commands[1].firstIndex; i < list.commands[1].firstIndex + 18; i += 6) {
    const UiVertex& lo = list.vertices[list.indices[i]];
    const UiVertex& hi = list.vertices[list.indices[i + 2]];
    EXPECT_TRUE(rect.contains(lo.position) && rect.contains(hi.position));
    EXPECT_EQ(lo.color, Color(1, 1, 0, 1));
    int covered = 0;
    // The corner UVs times the atlas size give the glyph's block of texels. Pixels are four bytes
    // wide, and the first byte of each is counted when it is above 128, so a glyph pointing at a
    // blank part of the atlas fails.
    for (int y = static_cast<int>(lo.uv.y * atlas.height()); y < static_cast<int>(hi.uv.y * atlas.height()); ++y)
      for (int x = static_cast<int>(lo.uv.x * atlas.width()); x < static_cast<int>(hi.uv.x * atlas.width()); ++x)
        covered += atlas.pixels()[(static_cast<size_t>(y) * atlas.width() + x) * 4] > 128;
    EXPECT_GT(covered, 20);
  }
}

TEST_F(UiTest, ASlicedImageKeepsItsBordersAndStretchesTheMiddle) {
  auto frameTex = std::make_shared<Texture>("ui.test.frame", 40, 20);
  TextureLibrary::instance().add(frameTex);
  buildObjects(canvas(R"([{"name": "Box", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 100]}},
      {"type": "Image", "fields": {"sprite": "ui.test.frame", "type": 1, "borderLeft": 10, "borderRight": 10,
                                   "borderTop": 5, "borderBottom": 5}}]}])"));
  frame();
  UiDrawList list;
  ui_.collectUi(scene(), list);
  // Nine pieces of four vertices each. This is an assert because the checks below index into the
  // list.
  ASSERT_EQ(list.vertices.size(), 36u);
  ASSERT_EQ(list.commands.size(), 1u);
  // Bottom-left corner piece: 10x5 pixels of the screen, the texture's corner.
  EXPECT_EQ(list.vertices[0].position, Vec2(810, 490));
  // The box spans (810, 490) to (1110, 590), and a border keeps its texture size in screen pixels:
  // 10 across and 5 up from the low corner.
  EXPECT_EQ(list.vertices[2].position, Vec2(820, 495));
  // Borders in UV are the border over the texture size: 10 / 40 and 5 / 20, both 0.25.
  EXPECT_EQ(list.vertices[2].uv, Vec2(0.25f, 0.25f));
  // The centre piece stretches over what the borders leave.
  EXPECT_EQ(list.vertices[16].position, Vec2(820, 495));
  // The centre is the fifth piece, so it starts at vertex 16. Its far corner is the box's (1110,
  // 590) less the 10 and 5 of the right and top borders.
  EXPECT_EQ(list.vertices[18].position, Vec2(1100, 585));
  EXPECT_EQ(list.vertices[18].uv, Vec2(0.75f, 0.75f));
  component<Image>("Canvas/Box")->fillCenter = false;
  list.clear();
  ui_.collectUi(scene(), list);
  // Only the centre's four vertices go; the eight border pieces stay.
  EXPECT_EQ(list.vertices.size(), 32u);
}

// Opaque plain quads draw without blending; the large upright ones list the
// screen they hide, so the 3D pass can skip it.
TEST_F(UiTest, OpaquePanelsListTheScreenTheyCover) {
  buildObjects(canvas(R"([
    {"name": "Panel", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [600, 400]}},
                                     {"type": "Image", "fields": {"color": "#202020"}}]},
    {"name": "Glass", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [500, 500]}},
                                     {"type": "Image", "fields": {"color": "#ffffff80"}}]},
    {"name": "Inner", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 200]}},
                                     {"type": "Image", "fields": {"color": "#303030"}}]},
    {"name": "Chip", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [-500, 0], "sizeDelta": [100, 40]}},
                                    {"type": "Image"}]},
    {"name": "Turned", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [-450, 200], "sizeDelta": [300, 300]}},
                                      {"type": "Image"}]},
    {"name": "Window", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [450, 0], "sizeDelta": [200, 200]}},
                                      {"type": "RectMask"}],
     "children": [{"name": "Wide", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [400, 400]}},
                                                  {"type": "Image"}]}]}
  ])"));
  // Turned by 30 degrees, the 300 square has bounds about 410 wide, so listing those bounds as
  // covered would hide screen that still shows.
  component<RectTransform>("Canvas/Turned")->gameObject().transform().setLocalEulerAngles({0, 0, 30});
  frame();
  UiDrawList list;
  ui_.collectUi(scene(), list);
  uint32_t opaqueIndices = 0, blendedIndices = 0;
  // The conditional picks which sum to add to, so each command counts towards exactly one of them.
  for (const UiDrawCommand& c : list.commands) (c.opaque ? opaqueIndices : blendedIndices) += c.indexCount;
  EXPECT_EQ(opaqueIndices, 7u * 6u) << "the panel cut in four around the inner one, inner, turned and the wide quad";
  EXPECT_EQ(blendedIndices, 2u * 6u) << "the translucent glass, and the chip too small to be worth a call of its own";
  // The panel (centred on the 1920 x 1080 screen), and the wide quad cut to its
  // window; the inner one lies in the panel's cover, the chip is small and
  // the turned one covers less than its bounds.
  ASSERT_EQ(list.covers.size(), 2u);
  EXPECT_EQ(list.covers[0].min, Vec2(660, 340));
  EXPECT_EQ(list.covers[0].max, Vec2(1260, 740));
  // The wide quad alone would span (1210, 340) to (1610, 740); its window, 200 square around
  // (1410, 540), cuts that down.
  EXPECT_EQ(list.covers[1].min, Vec2(1310, 440));
  EXPECT_EQ(list.covers[1].max, Vec2(1510, 640));
  // What the inner panel overdraws is cut out of the panel: the panel's
  // pieces fill the rest of it once.
  const UiRect inner{{810, 440}, {1110, 640}};
  float panelArea = 0;
  for (uint32_t i = 0; i < list.indices.size(); i += 6) {
    const UiVertex& lo = list.vertices[list.indices[i]];
    const UiVertex& hi = list.vertices[list.indices[i + 2]];
    // The panel's pieces are recognised by their colour, as their place in the list is not fixed
    // by this test.
    if (!(lo.color == Color(0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f, 1))) continue;
    // Sorts the two corners into a low and a high one, so the area comes out positive whichever
    // way a piece is wound.
    const UiRect r{{std::min(lo.position.x, hi.position.x), std::min(lo.position.y, hi.position.y)},
                   {std::max(lo.position.x, hi.position.x), std::max(lo.position.y, hi.position.y)}};
    panelArea += r.width() * r.height();
    // Sharing an edge with the inner panel is allowed, hence the comparisons that include
    // equality; only a real overlap fails.
    EXPECT_TRUE(r.max.x <= inner.min.x || r.min.x >= inner.max.x || r.max.y <= inner.min.y || r.min.y >= inner.max.y)
        << "a piece of the panel under the inner one";
  }
  // 240000 less 60000 leaves 180000. Pieces that overlapped one another would push the sum above
  // this, and a gap would bring it below.
  EXPECT_FLOAT_EQ(panelArea, 600 * 400 - 300 * 200);
  list.clear();
  // Covers must go with the rest of the list, or a reused list would still claim screen hidden by
  // panels of an earlier frame.
  EXPECT_TRUE(list.covers.empty());
}

TEST_F(UiTest, TextAlignsWrapsAndTruncatesInItsRectangle) {
  buildObjects(canvas(R"([{"name": "T", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 60]}},
      {"type": "Text", "fields": {"text": "Ускоритель и тормоз", "fontSize": 24}}]}])"));
  Text* text = component<Text>("Canvas/T");
  const UiRect rect = component<RectTransform>("Canvas/T")->screenRect();
  struct Case {
    TextAnchor anchor;
    // y grows upwards on the screen, so {0, 1} is the upper left and {1, 0} the lower right.
    Vec2 corner;  // fraction of the rectangle the glyphs keep to
  } cases[] = {{TextAnchor::UpperLeft, {0, 1}}, {TextAnchor::MiddleCenter, {0.5f, 0.5f}},
               {TextAnchor::LowerRight, {1, 0}}};
  for (const Case& c : cases) {
    text->alignment = c.anchor;
    UiDrawList list;
    ui_.collectUi(scene(), list);
    const UiRect g = text->glyphScreenBounds();
    // Without any glyphs the bounds would be empty and the checks below would say nothing about
    // alignment.
    ASSERT_GT(g.width(), 0);
    EXPECT_TRUE(rect.contains(g.min) && rect.contains(g.max)) << static_cast<int>(c.anchor);
    // The fraction shares out the space the glyphs leave free. With glyphs 200 wide in the 300
    // rectangle, 0 starts them at the left edge, 0.5 starts them 50 in and 1 starts them 100 in,
    // flush right.
    const float left = rect.min.x + (rect.width() - g.width()) * c.corner.x;
    EXPECT_NEAR(g.min.x, left, 4) << static_cast<int>(c.anchor);
    const float bottom = rect.min.y + (rect.height() - g.height()) * c.corner.y;
    EXPECT_NEAR(g.min.y, bottom, 12) << static_cast<int>(c.anchor);
  }
  // Wrapped to two lines at this width; a rectangle one line high keeps one.
  text->alignment = TextAnchor::UpperLeft;
  text->fontSize = 40;
  // The height the whole text wants exceeds the rectangle's 60, so the default overflow mode has a
  // line to drop.
  EXPECT_GT(text->preferredHeight(), 60);
  UiDrawList list;
  ui_.collectUi(scene(), list);
  // Kept as a copy, to compare with the bounds after the next pass.
  const UiRect one = text->glyphScreenBounds();
  text->verticalOverflow = Text::VerticalOverflow::Overflow;
  ui_.collectUi(scene(), list);
  // The text hangs from the top, so the second line, once let through, can only show as a lower
  // bottom edge.
  EXPECT_LT(text->glyphScreenBounds().min.y, one.min.y - 30);
}

TEST_F(UiTest, MasksClipDrawingAndPointersAndSortOrderPutsCanvasesOnTop) {
  // Top comes first in the hierarchy but has the higher sort order, so drawing it last proves that
  // the sort order decides and not the position in the scene.
  buildObjects(R"([
    {"name": "Top", "components": [{"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortOrder": 5}}],
     "children": [{"name": "Cover", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [400, 0]}},
                                                   {"type": "Image"}]}]},
    {"name": "Base", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
     "children": [
       {"name": "Cover", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [400, 0]}}, {"type": "Image"}]},
       {"name": "Window", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [200, 200]}},
          {"type": "Image"}, {"type": "Mask", "fields": {"showMaskGraphic": false}}],
        "children": [{"name": "Wide", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [600, 100]}},
                                                     {"type": "Image", "fields": {"color": "#0000ff"}}]}]}]}
  ])");
  frame();
  UiDrawList list;
  ui_.collectUi(scene(), list);
  // Base first (sort order 0): its cover, then the clipped wide child (the
  // mask's own graphic hidden); the top canvas's cover last.
  ASSERT_EQ(list.commands.size(), 3u);
  EXPECT_FALSE(list.commands[0].clip);
  EXPECT_TRUE(list.commands[1].clip);
  // The clip is the window's own rectangle, 200 square around (960, 540), while the wide child
  // runs from x 660 to 1260.
  EXPECT_EQ(list.commands[1].clipMin, Vec2(860, 440));
  EXPECT_EQ(list.commands[1].clipMax, Vec2(1060, 640));
  EXPECT_EQ(list.vertices[list.indices[list.commands[1].firstIndex]].color, Color(0, 0, 1, 1));
  EXPECT_FALSE(list.commands[2].clip);

  // Both covers are centred on this point, at 960 + 400, so the hit shows which canvas is on top.
  EXPECT_EQ(ui_.raycast(scene(), {1360, 540}), scene().find("Top/Cover"));
  EXPECT_EQ(ui_.raycast(scene(), {1000, 540}), scene().find("Base/Window/Wide"));
  // x 1150 is inside the wide child but past the window's right edge at 1060, and short of the
  // covers, which begin at 1310.
  EXPECT_EQ(ui_.raycast(scene(), {1150, 540}), nullptr) << "clipped away";
  // UI objects stay out of the 3D ray casts.
  EXPECT_EQ(scene().find("Base/Window/Wide")->layer(), Layers::kUI);
}

}  // namespace
}  // namespace bw::test
