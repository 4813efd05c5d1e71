// Pausing drops what the touch action panel holds; resuming leaves it alone.
#include "../tools/ToolsFixture.h"
#include "hud/GUIManager.h"
#include "hud/RightPanel.h"
#include "engine/ui/Image.h"

namespace bw::test {

class PauseResetsActionPanelTest : public ToolsFixture {
 protected:
  void SetUp() override {
    Scene& s = scene();
    s.beginBatch();
    GameObject* panel = s.createObject("ActionPanel");
    GameObject* fire = s.createObject("Fire", panel);
    GameObject* rotate = s.createObject("Rotate", panel);
    holding_ = s.createObject("Holding", panel);
    panel_ = panel->addComponent<RightPanel>();
    panel_->fire_button.reset(fire->addComponent<Image>());
    panel_->rotate_button.reset(rotate->addComponent<Image>());
    panel_->fire_childs.emplace_back(holding_);
    panel_->gravi_gun.reset(gravi_);
    gui_ = services_->addComponent<GUIManager>();
    gui_->right_panel.reset(panel_);
    helper_->gui_manager = gui_;
    s.endBatch();
    box_ = box("Box", {0, 0.5f, 5});
    frames(2);
  }
  GUIManager* gui_ = nullptr;
  RightPanel* panel_ = nullptr;
  GameObject* holding_ = nullptr;
  GameObject* box_ = nullptr;
};

TEST_F(PauseResetsActionPanelTest, PausingDropsTheHeldObjectAndResumingDoesNotResetAgain) {
  panel_->FireDown();
  ASSERT_TRUE(panel_->holding());
  ASSERT_FALSE(gravi_->nullObject());

  gui_->Pause();  // paused: the panel returns to rest and the object is let go
  EXPECT_TRUE(game_manager_->pause);
  EXPECT_FALSE(panel_->holding());
  EXPECT_TRUE(gravi_->nullObject());
  EXPECT_FALSE(holding_->activeSelf());

  panel_->FireDown();  // taken again behind the pause menu
  ASSERT_TRUE(panel_->holding());
  gui_->Pause();  // resumed: no reset on the way back
  EXPECT_FALSE(game_manager_->pause);
  EXPECT_TRUE(panel_->holding());
  EXPECT_FALSE(gravi_->nullObject());
}

TEST_F(PauseResetsActionPanelTest, SittingDownResetsThePanelToo) {
  panel_->FireDown();
  ASSERT_TRUE(panel_->holding());
  gui_->ChangeController(GUIManager::Controller_Type::Car);
  EXPECT_FALSE(panel_->holding());
  EXPECT_TRUE(gravi_->nullObject());
}

}  // namespace bw::test
