// The UI system works from the scene's enabled canvases and shortcuts, kept
// in hierarchy order whatever order they were enabled in, and lays out once
// a frame.
#include "UiFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Shortcut.h"

namespace bw::test {

// Counts the layout passes that reach it.
class CountingLayout : public LayoutGroup {
  BW_COMPONENT(CountingLayout)
 public:
  int arranged = 0;
  void arrange() override { ++arranged; }
  Vec2 preferredSize() const override { return {}; }
};

BW_REFLECT(CountingLayout, LayoutGroup)

namespace {

// Two root canvases of the same sort order, each covered by one image.
const char* kTwoCanvases = R"([
  {"name": "First", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "CanvasScaler"}],
   "children": [{"name": "Cover", "components": [
     {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}, {"type": "Image"}]}]},
  {"name": "Second", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "CanvasScaler"}],
   "children": [{"name": "Cover", "components": [
     {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}, {"type": "Image"}]}]}
])";

TEST_F(UiTest, CanvasesOfOneSortOrderDrawInHierarchyOrderWhateverTheirEnableOrder) {
  buildObjects(kTwoCanvases);
  frame();
  const Vec2 centre{960, 540};
  EXPECT_EQ(ui_.raycast(scene(), centre), find("Second/Cover")) << "the later in the hierarchy is on top";
  Canvas* first = component<Canvas>("First");
  first->setEnabled(false);
  first->setEnabled(true);  // now enabled after the second
  EXPECT_EQ(ui_.raycast(scene(), centre), find("Second/Cover"));
  find("First")->transform().setSiblingIndex(1);
  EXPECT_EQ(ui_.raycast(scene(), centre), find("First/Cover")) << "moved after the second";
  find("First")->setActive(false);
  EXPECT_EQ(ui_.raycast(scene(), centre), find("Second/Cover"));
}

TEST_F(UiTest, ShortcutsOnOneKeyActInHierarchyOrderWhateverTheirEnableOrder) {
  auto keyed = [](const char* name, int n) {
    return std::string(R"({"name": ")") + name + R"(", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [50, 50]}}, {"type": "Image"},
      {"type": "Shortcut", "fields": {"binding": "E"}},
      {"type": "EventTrigger", "fields": {"onPointerDown": [
        {"target": "Canvas/Target", "component": "UiProbe", "operation": "TakeInt", "argument": )" +
           std::to_string(n) + "}]}}]}";
  };
  buildObjects(canvas("[{\"name\": \"Target\", \"components\": [{\"type\": \"UiProbe\"}]}, " + keyed("A", 1) + ", " +
                      keyed("B", 2) + "]"));
  input().setCursorLocked(true);
  frame();
  Shortcut* a = component<Shortcut>("Canvas/A");
  a->setEnabled(false);
  a->setEnabled(true);
  input().keyEvent(Key::E, true);
  frame();
  input().keyEvent(Key::E, false);
  frame();
  EXPECT_EQ(component<UiProbe>("Canvas/Target")->ints, (std::vector<int>{1, 2}));

  // A shortcut that is hidden takes no press; shown again, it does.
  find("Canvas/A")->setActive(false);
  input().keyEvent(Key::E, true);
  frame();
  input().keyEvent(Key::E, false);
  frame();
  find("Canvas/A")->setActive(true);
  input().keyEvent(Key::E, true);
  frame();
  EXPECT_EQ(component<UiProbe>("Canvas/Target")->ints, (std::vector<int>{1, 2, 2, 1, 2}));
}

TEST_F(UiTest, LayoutRunsOnceAFrameBeforeTheDrawOrAtTheDispatchOfAnUndrawnFrame) {
  buildObjects(canvas(R"([{"name": "List", "components": [{"type": "RectTransform"}, {"type": "CountingLayout"}]}])"));
  CountingLayout* list = component<CountingLayout>("Canvas/List");
  std::vector<int> passes;
  UiDrawList drawn;
  frame();  // not drawn: laid out at the dispatch
  passes.push_back(list->arranged);
  ui_.collectUi(scene(), drawn);  // drawn: laid out before the draw
  passes.push_back(list->arranged);
  frame();  // the dispatch takes the drawn layout
  passes.push_back(list->arranged);
  ui_.collectUi(scene(), drawn);
  frame();
  passes.push_back(list->arranged);
  frame();  // the frame before was not drawn
  passes.push_back(list->arranged);
  EXPECT_EQ(passes, (std::vector<int>{1, 2, 2, 3, 4}));
}

}  // namespace
}  // namespace bw::test
