#pragma once
// What the UITest scene must show in a picture of it: each of its three texts
// (Chinese, Cyrillic, Latin) drawn inside its own rectangle and not below it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderFixture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bw::test {

namespace ui_labels {
inline float distance(const Rgb& a, const Color& b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

struct Label {
  const char* path;       // the Text object
  const char* backdrop;   // the box under it
};
constexpr Label kLabels[] = {{"Canvas/Panel/Caption/Text", "Canvas/Panel/Caption"},
                             {"Canvas/Panel/Cyrillic/Text", "Canvas/Panel/Cyrillic"},
                             {"Canvas/Panel/Latin/Text", "Canvas/Panel/Latin"}};

// Share of the text rectangle's pixels in the text's colour (closer to it
// than to the box's own colour).
inline float textShare(const Picture& pic, const UiRect& r, const Color& text, const Color& box) {
  int inText = 0, all = 0;
  for (int y = static_cast<int>(r.min.y) + 1; y < static_cast<int>(r.max.y) - 1; ++y)
    for (int x = static_cast<int>(r.min.x) + 1; x < static_cast<int>(r.max.x) - 1; ++x) {
      const Rgb c = pic.at(x, y);
      ++all;
      if (distance(c, text) < distance(c, box)) ++inText;
    }
  return all ? static_cast<float>(inText) / static_cast<float>(all) : 0;
}

}  // namespace ui_labels

inline void expectLabels(const Picture& pic, Scene& scene) {
  using namespace ui_labels;
  ASSERT_GT(pic.width, 0);
  for (const Label& l : kLabels) {
    GameObject* obj = scene.find(l.path);
    GameObject* box = scene.find(l.backdrop);
    ASSERT_TRUE(obj && box) << l.path;
    const Text* text = obj->getComponent<Text>();
    const UiRect r = obj->getComponent<RectTransform>()->screenRect();
    ASSERT_TRUE(text && r.width() > 10 && r.height() > 10) << l.path;
    const Color boxColor = box->getComponent<Graphic>()->color;
    const float share = textShare(pic, r, text->color, boxColor);
    // Strokes cover part of the rectangle: some of it, far from all.
    EXPECT_GT(share, 0.03f) << l.path << " shows no text";
    EXPECT_LT(share, 0.6f) << l.path;
    // Outside the rectangle, just below the box, no text colour.
    const UiRect outside{{r.min.x, box->getComponent<RectTransform>()->screenRect().min.y - 12},
                         {r.max.x, box->getComponent<RectTransform>()->screenRect().min.y - 4}};
    EXPECT_LT(textShare(pic, outside, text->color, boxColor), 0.01f) << l.path;
  }
}

}  // namespace bw::test
