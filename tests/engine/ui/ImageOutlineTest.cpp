// An image's outline: a frame just outside its rectangle, so a light mark
// (the crosshair) reads against a light background.
#include "UiFixture.h"
#include "engine/ui/Image.h"

namespace bw::test {
namespace {

struct Quad {
  UiRect rect;
  Color color;
};

std::vector<Quad> quadsOf(const UiDrawList& list) {
  std::vector<Quad> out;
  for (size_t i = 0; i + 3 < list.vertices.size(); i += 4)
    out.push_back({{list.vertices[i].position, list.vertices[i + 2].position}, list.vertices[i].color});
  return out;
}

bool overlaps(const UiRect& a, const UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST_F(UiTest, AnOutlineFramesTheImageFromOutsideAndTakesItsTint) {
  buildObjects(canvas(R"([{"name": "Mark", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}},
      {"type": "Image", "fields": {"color": "#ffffff80", "outlineColor": "#000000c0", "outlineWidth": 2}}]}])"));
  frame();
  UiDrawList list;
  ui_.collectUi(scene(), list);
  std::vector<Quad> quads = quadsOf(list);
  ASSERT_EQ(quads.size(), 5u) << "four bands and the image";
  const UiRect box{{910, 490}, {1010, 590}};
  EXPECT_EQ(quads.back().rect.min, box.min);
  EXPECT_EQ(quads.back().rect.max, box.max);

  // The bands lie around the box, under none of it (the see-through fill
  // keeps its colour), and together reach 2 px out on every side.
  UiRect reach = quads[0].rect;
  float bandArea = 0;
  for (size_t i = 0; i < 4; ++i) {
    const Quad& q = quads[i];
    EXPECT_FALSE(overlaps(q.rect, box)) << i;
    EXPECT_EQ(q.color, Color(0, 0, 0, 0xc0 / 255.0f)) << i;
    reach.min = {std::min(reach.min.x, q.rect.min.x), std::min(reach.min.y, q.rect.min.y)};
    reach.max = {std::max(reach.max.x, q.rect.max.x), std::max(reach.max.y, q.rect.max.y)};
    bandArea += q.rect.width() * q.rect.height();
  }
  EXPECT_EQ(reach.min, Vec2(908, 488));
  EXPECT_EQ(reach.max, Vec2(1012, 592));
  EXPECT_FLOAT_EQ(bandArea, 104.0f * 104.0f - 100.0f * 100.0f) << "a closed frame, no band twice";

  // A tint (a button's state) dims the outline with the image.
  Image* image = component<Image>("Canvas/Mark");
  image->tint = Color(0.5f, 0.5f, 0.5f, 0.5f);
  list.clear();
  ui_.collectUi(scene(), list);
  quads = quadsOf(list);
  ASSERT_EQ(quads.size(), 5u);
  EXPECT_EQ(quads[0].color, Color(0, 0, 0, 0xc0 / 255.0f * 0.5f));

  // No width or a clear colour: no outline.
  for (auto [width, alpha] : {std::pair{0.0f, 1.0f}, std::pair{3.0f, 0.0f}}) {
    image->outlineWidth = width;
    image->outlineColor.a = alpha;
    list.clear();
    ui_.collectUi(scene(), list);
    EXPECT_EQ(quadsOf(list).size(), 1u) << width << " " << alpha;
  }
}

}  // namespace
}  // namespace bw::test
