// A graphic that is not drawn: out of the overlay whatever its colour and
// its button's tint, yet still hit by pointers and pressed by its key.
#include "UiFixture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bw::test {
namespace {

// A fire button as the desktop HUD has it (not drawn, with a label), and a
// drawn green marker beside it, so the list is never empty by accident.
const char* kFireButton = R"([
  {"name": "Fire", "components": [
     {"type": "RectTransform", "fields": {"sizeDelta": [200, 200]}},
     {"type": "Image", "fields": {"color": "#1c2230b0", "drawn": false}},
     {"type": "Button", "fields": {"colors": {"pressedColor": [1, 0.6, 0.2, 1], "highlightedColor": [0.2, 0.6, 1, 1]},
                                   "onClick": [{"target": "Probe", "component": "UiProbe", "operation": "Hit"}]}},
     {"type": "Shortcut", "fields": {"binding": "R"}}],
   "children": [{"name": "Label", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0],
       "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
       {"type": "Text", "fields": {"text": "Fire", "fontSize": 40, "drawn": false}}]}]},
  {"name": "Marker", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [500, 0],
       "sizeDelta": [50, 50]}}, {"type": "Image", "fields": {"color": "#00ff00"}}]}
])";

class UndrawnGraphicTest : public UiTest {
 protected:
  void SetUp() override {
    buildObjects(R"([{"name": "Probe", "components": [{"type": "UiProbe"}]}])");
    buildObjects(canvas(kFireButton));
    frame();
  }
  // The colours of the vertices of this frame's overlay, and how many there are.
  std::vector<Color> drawnColours() {
    UiDrawList list;
    ui_.collectUi(scene(), list);
    std::vector<Color> out;
    for (const UiVertex& v : list.vertices) out.push_back(v.color);
    return out;
  }
  static bool onlyTheMarker(const std::vector<Color>& colours) {
    if (colours.size() != 4) return false;
    for (const Color& c : colours)
      if (!(c == Color(0, 1, 0, 1))) return false;
    return true;
  }
  int clicks() { return component<UiProbe>("Probe")->hits; }
};

TEST_F(UndrawnGraphicTest, StaysOffScreenThroughEveryTintAndColourButTakesPointersAndKeys) {
  Image* fire = component<Image>("Canvas/Fire");
  Button* button = component<Button>("Canvas/Fire");
  EXPECT_TRUE(onlyTheMarker(drawnColours()));

  // Hovered by the mouse (the highlighted tint), then held down by a finger
  // (the pressed tint): the raycast still finds it, nothing of it is drawn.
  const Vec2 centre = pointOf("Canvas/Fire");
  EXPECT_EQ(ui_.raycast(scene(), centre), find("Canvas/Fire"));
  input().mouseMoveTo(centre);
  frame();
  EXPECT_TRUE(button->isHighlighted());
  EXPECT_TRUE(onlyTheMarker(drawnColours()));
  pointer(PointerPhase::Down, centre, 3);
  frame();
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(fire->tint, Color(1, 0.6f, 0.2f, 1));
  EXPECT_TRUE(onlyTheMarker(drawnColours()));
  pointer(PointerPhase::Up, centre, 3);
  frame();
  EXPECT_EQ(clicks(), 1) << "the tap reached the undrawn button";

  // A held state that replaces the colour outright (the action panel's
  // orange and blue) does not bring it back either.
  fire->color = Color(0.23f, 0.69f, 0.91f, 1);
  EXPECT_TRUE(onlyTheMarker(drawnColours()));

  // Its key presses it as ever.
  input().keyEvent(Key::R, true);
  frame();
  input().keyEvent(Key::R, false);
  frame();
  EXPECT_EQ(clicks(), 2);

  // Its colour was never touched to hide it: drawn again, it shows as set.
  fire->drawn = true;
  component<Text>("Canvas/Fire/Label")->drawn = true;
  const std::vector<Color> shown = drawnColours();
  ASSERT_GT(shown.size(), 8u) << "the button, the marker and the label's glyphs";
  EXPECT_EQ(shown[0], fire->color * fire->tint);
}

TEST_F(UndrawnGraphicTest, ACloneIsNotDrawnEither) {
  GameObject* copy = scene().instantiate(*find("Canvas/Fire"), find("Canvas"));
  ASSERT_NE(copy, nullptr);
  frame();
  EXPECT_FALSE(copy->getComponent<Image>()->drawn);
  EXPECT_TRUE(onlyTheMarker(drawnColours()));
}

}  // namespace
}  // namespace bw::test
