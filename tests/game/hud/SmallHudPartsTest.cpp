// The small components beside the HUD: tabs, the game-over panel and the
// object that removes itself after a delay.
#include "hud/CategoryChange.h"
#include "objects/Destroy.h"
#include "hud/GameOver.h"
#include "hud/HideLoadingImage.h"
#include "engine/ui/Image.h"
#include "../menus/MenusFixture.h"

namespace bw::test {

// Adds nothing to MenusTest and only gives these tests a suite name of their own.
class SmallHudPartsTest : public MenusTest {};

TEST_F(SmallHudPartsTest, ChangeCategoryShowsOnlyTheChosenPanel) {
  // A and C both start visible, so the first choice, B, has to hide two panels and not just one.
  build(R"([{"name": "A"}, {"name": "B", "active": false}, {"name": "C"},
            {"name": "Tabs", "components": [{"type": "CategoryChange", "fields": {"category": ["A", "B", "C"]}}]}])");
  auto* tabs = at("Tabs").getComponent<CategoryChange>();
  struct Case {
    int num;
    bool a, b, c;
  };
  // The last case picks the panel already shown: it stays, the rest hide.
  for (const Case& k : {Case{1, false, true, false}, Case{2, false, false, true}, Case{0, true, false, false},
                        Case{0, true, false, false}}) {
    tabs->ChangeCategory(k.num);
    EXPECT_EQ(active("A"), k.a) << k.num;
    EXPECT_EQ(active("B"), k.b) << k.num;
    EXPECT_EQ(active("C"), k.c) << k.num;
  }
}

TEST_F(SmallHudPartsTest, ChangeCategoryOutsideTheSetIsLoggedAndChangesNothing) {
  build(R"([{"name": "A"}, {"name": "B", "active": false},
            {"name": "Tabs", "components": [{"type": "CategoryChange", "fields": {"category": ["A", "B"]}}]}])");
  auto* tabs = at("Tabs").getComponent<CategoryChange>();
  // With two panels the valid numbers are 0 and 1, so 2 is the first one past the end. Each
  // refused call logs its own line, hence the count of 2.
  tabs->ChangeCategory(2);
  tabs->ChangeCategory(-1);
  EXPECT_TRUE(active("A"));
  EXPECT_FALSE(active("B"));
  EXPECT_EQ(log_.count("no panel"), 2);
}

TEST_F(SmallHudPartsTest, GameOverReportsEachTimeItIsShown) {
  build(R"([{"name": "GameOverPanel", "active": false, "components": [{"type": "GameOver"}]}])");
  // The panel starts inactive, so building the scene reports nothing. In the loop only showing it
  // counts: two rounds give two lines of each kind, not four.
  EXPECT_EQ(log_.count("游戏结束"), 0);
  for (int i = 0; i < 2; ++i) {
    at("GameOverPanel").setActive(true);
    at("GameOverPanel").setActive(false);
  }
  EXPECT_EQ(log_.count("游戏结束"), 2);
  EXPECT_EQ(log_.count("host: full-screen advertisement may be shown"), 2);
}

TEST_F(SmallHudPartsTest, TheLoadingPictureTakesTheHostsTintOnItsFirstFrame) {
  build(R"([{"name": "Loading", "components": [{"type": "RectTransform"},
             {"type": "Image", "fields": {"color": [0.3, 0.6, 0.9, 1]}}, {"type": "HideLoadingImage"}]},
            {"name": "Bare", "components": [{"type": "HideLoadingImage"}]}])");
  auto* image = at("Loading").getComponent<Image>();
  EXPECT_EQ(image->color, Color(0.3f, 0.6f, 0.9f, 1)) << "untouched until its first frame";
  frames(1);
  EXPECT_EQ(image->color, Color::black());  // the desktop host asks for black
  EXPECT_TRUE(log_.contains("HideLoadingImage on \"Bare\": no image to tint"));
}

TEST_F(SmallHudPartsTest, DestroyRemovesItsObjectAfterItsTimerOfGameTime) {
  build(R"([{"name": "Spark", "components": [{"type": "Destroy", "fields": {"timer": 2}}]}])");
  // The reference tests false once its object is gone, so it can be checked after the removal,
  // where a plain reference could not.
  Ref<GameObject> spark(&at("Spark"));
  frames(60);  // 1 s
  ASSERT_TRUE(spark);
  // The stopped clock holds it back.
  engine_.time().setTimeScale(0);
  frames(120);
  ASSERT_TRUE(spark);
  engine_.time().setTimeScale(1);
  // The 60 running frames and these 55 make 115, about 1.92 s, just short of the 2 s timer. Ten
  // more make 125, about 2.08 s. The 120 frames under the stopped clock add nothing, and the
  // margin on both sides avoids depending on the exact frame.
  frames(55);
  EXPECT_TRUE(spark);
  frames(10);
  EXPECT_FALSE(spark);
}

}  // namespace bw::test
