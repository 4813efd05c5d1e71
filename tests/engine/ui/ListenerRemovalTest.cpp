// Taking back one listener the game added at run time: that listener alone
// goes; the others added at run time and the calls the scene file set stay.
#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace bw::test {

namespace {

const char* kControls = R"([
  {"name": "Target", "components": [{"type": "UiProbe"}]},
  {"name": "Button", "components": [
    {"type": "RectTransform", "fields": {"anchoredPosition": [200, 100], "sizeDelta": [160, 60]}},
    {"type": "Image"},
    {"type": "Button", "fields": {"onClick": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "Hit"}]}}]},
  {"name": "Slider", "components": [
    {"type": "RectTransform", "fields": {"anchoredPosition": [-200, 100], "sizeDelta": [300, 40]}},
    {"type": "Slider", "fields": {"minValue": 0, "maxValue": 10,
      "onValueChanged": [{"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeFloat"}]}}]}
])";

}  // namespace

TEST_F(UiTest, RemovingAListenerTakesThatOneAndKeepsTheScenesCalls) {
  buildObjects(canvas(kControls));
  frame();
  UiProbe* probe = component<UiProbe>("Canvas/Target");
  Button* button = component<Button>("Canvas/Button");
  const Vec2 p = pointOf("Canvas/Button");
  std::vector<char> heard;
  const int first = button->onClick.addListener([&] { heard.push_back('a'); });
  const int second = button->onClick.addListener([&] { heard.push_back('b'); });
  EXPECT_NE(first, second);

  tap(p);
  EXPECT_EQ(heard, (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(probe->hits, 1);

  button->onClick.removeListener(first);
  tap(p);
  EXPECT_EQ(heard, (std::vector<char>{'a', 'b', 'b'}));
  EXPECT_EQ(probe->hits, 2) << "the scene file's call stays";

  // An id already taken back, or one never given, takes nothing.
  button->onClick.removeListener(first);
  button->onClick.removeListener(first + second + 100);
  tap(p);
  EXPECT_EQ(heard, (std::vector<char>{'a', 'b', 'b', 'b'}));
  EXPECT_EQ(probe->hits, 3);

  button->onClick.removeListener(second);
  EXPECT_EQ(button->onClick.listenerCount(), 0u);
  tap(p);
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(probe->hits, 4);
  EXPECT_EQ(button->onClick.persistentCalls().size(), 1u);
}

// The same for an event that carries a value: the value still reaches the
// scene's call and the listeners left.
TEST_F(UiTest, RemovingAValueListenerKeepsTheOthersAndTheScenesCalls) {
  buildObjects(canvas(kControls));
  frame();
  UiProbe* probe = component<UiProbe>("Canvas/Target");
  Slider* slider = component<Slider>("Canvas/Slider");
  std::vector<float> kept, removed;
  const int gone = slider->onValueChanged.addListener([&](float v) { removed.push_back(v); });
  slider->onValueChanged.addListener([&](float v) { kept.push_back(v); });
  slider->onValueChanged.removeListener(gone);
  slider->setValue(4);
  slider->setValue(7.5f);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(kept, (std::vector<float>{4, 7.5f}));
  EXPECT_EQ(probe->floats, (std::vector<float>{4, 7.5f}));
}

}  // namespace bw::test
