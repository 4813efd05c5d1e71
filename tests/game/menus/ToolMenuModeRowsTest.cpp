// The tool menu's mode buttons on Sandbox's own HUD, for as many modes as the
// tool gun may come to have and for a wide and a narrower window: every
// button inside the menu and below the catalogue, none on another or on the
// Keys button, each wide enough for its label and tall enough for a finger.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MenusFixture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace bw::test {
namespace {

class ToolMenuModeRowsTest : public MenusTest {
 protected:
  ToolMenuModeRowsTest() : MenusTest(true) {}
  UiSystem ui_;
};

bool overlap(const UiRect& a, const UiRect& b) {
  const float e = 1e-3f;
  return a.min.x < b.max.x - e && b.min.x < a.max.x - e && a.min.y < b.max.y - e && b.min.y < a.max.y - e;
}

bool inside(const UiRect& inner, const UiRect& outer) {
  const float e = 1e-3f;
  return inner.min.x >= outer.min.x - e && inner.max.x <= outer.max.x + e && inner.min.y >= outer.min.y - e &&
         inner.max.y <= outer.max.y + e;
}

TEST_F(ToolMenuModeRowsTest, EveryModeButtonFitsTheMenuApartAndReadable) {
  // The longest labels the modes have or are planned to have, in English
  // (the language with the wider labels).
  const std::vector<std::string> labels = {"None",   "Weld",        "Delete", "Duplicate", "Thruster", "Hover ball",
                                           "Dynamite", "Rope",      "Axis",   "Ball socket", "Slider", "Winch",
                                           "Elastic", "Wheel",      "Balloon", "No-collide", "Paint",  "Material"};
  const struct {
    int modes;
    Vec2 screen;
    int rows;
  } cases[] = {
      {7, {1280, 720}, 1},  {7, {960, 720}, 1},  {12, {1280, 720}, 2},
      {12, {960, 720}, 2},  {18, {1280, 720}, 2}, {18, {960, 720}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.modes) + " modes at " + std::to_string(int(c.screen.x)) + "x" +
                 std::to_string(int(c.screen.y)));
    ASSERT_TRUE(engine_.scenes().loadNow("Sandbox"));
    GameObject& menu = at("HUD/ToolMenu");
    menu.setActive(true);
    GameObject& row = at("HUD/ToolMenu/Modes");
    ASSERT_GE(row.transform().childCount(), 7);
    // Fewer modes than the list has: the last ones leave; more: copies of
    // the first stand in for the modes to come.
    while (row.transform().childCount() > c.modes) {
      GameObject* last = row.transform().child(row.transform().childCount() - 1);
      last->transform().setParent(nullptr);
      scene().destroy(last);
    }
    while (row.transform().childCount() < c.modes) {
      GameObject* made = scene().instantiate(*row.transform().child(0), &row);
      ASSERT_NE(made, nullptr);
      made->setName("Mode" + std::to_string(100 + row.transform().childCount()));
    }
    for (int i = 0; i < c.modes; ++i)
      row.transform().child(i)->getComponentInChildren<Text>(true)->text = labels[static_cast<size_t>(i)];
    engine_.input().setScreenSize(c.screen);
    frames(1);
    ui_.layout(scene());

    const UiRect menuRect = menu.getComponent<RectTransform>()->screenRect();
    const UiRect catalogue = at("HUD/ToolMenu/Catalogue").getComponent<RectTransform>()->screenRect();
    const UiRect keys = at("HUD/ToolMenu/Controls").getComponent<RectTransform>()->screenRect();
    std::vector<UiRect> buttons;
    std::vector<float> tops;
    for (int i = 0; i < c.modes; ++i) {
      GameObject& button = *row.transform().child(i);
      SCOPED_TRACE(button.path() + " \"" + labels[static_cast<size_t>(i)] + "\"");
      const UiRect r = button.getComponent<RectTransform>()->screenRect();
      EXPECT_TRUE(inside(r, menuRect)) << "inside the menu";
      EXPECT_FALSE(overlap(r, catalogue)) << "below the catalogue";
      EXPECT_FALSE(overlap(r, keys)) << "clear of the Keys button";
      for (size_t j = 0; j < buttons.size(); ++j) EXPECT_FALSE(overlap(r, buttons[j])) << "on button " << j;
      const Text* label = button.getComponentInChildren<Text>(true);
      EXPECT_LE(label->preferredWidth(), button.getComponent<RectTransform>()->rect().width())
          << "the label fits its button";
      EXPECT_GE(r.height(), 28.0f) << "tall enough to touch";
      buttons.push_back(r);
      bool known = false;
      for (float t : tops) known = known || std::abs(t - r.min.y) < 0.5f;
      if (!known) tops.push_back(r.min.y);
    }
    EXPECT_EQ(static_cast<int>(tops.size()), c.rows);
    if (c.modes == 7) {
      // Today's seven keep today's look: 150 x 46 (canvas units) on the
      // bottom line they always stood on, as wide as the window allows.
      const float scale = menuRect.height() / menu.getComponent<RectTransform>()->rect().height();
      const UiRect first = buttons.front();
      if (c.screen.x == 1280) EXPECT_NEAR(first.width(), 150 * scale, 0.5f);
      EXPECT_NEAR(first.height(), 46 * scale, 0.5f);
      EXPECT_NEAR(first.min.y - menuRect.min.y, 16.5f * scale, 0.5f) << "above the menu's bottom edge (y up)";
    }
  }
}

}  // namespace
}  // namespace bw::test
