// The action panel and the weapon switch, driving the guns on the range.
#include "game/tools/ToolsFixture.h"
#include "hud/RightPanel.h"
#include "engine/ui/Image.h"
#include "tools/ToolGun.h"
#include "hud/WeaponManager.h"

namespace bw::test {
namespace {

// Four distinct colours, so that a mixed-up button or state fails a comparison. The rest colours
// must be on the images before the first frame, when the panel copies them.
const Color kFireRest{0.1f, 0.1f, 0.2f, 0.7f};
const Color kRotateRest{0.2f, 0.1f, 0.1f, 0.7f};
const Color kFirePressed{1, 0.6f, 0.2f, 1};
const Color kRotatePressed{0.2f, 0.7f, 1, 1};

// Puts the action panel and the weapon switch on top of the tool range, with the fixture's gravity
// gun and a tool gun hung on its camera. Tests call the panel's button methods directly and run
// frames where the panel or the physics has to follow.
class ActionPanelTest : public ToolsFixture {
 protected:
  void SetUp() override {
    Scene& s = scene();
    // The objects are linked and the tool gun is switched off before endBatch, so the first frame
    // meets a complete set of references.
    s.beginBatch();
    gravity_model_ = gun_;
    tool_model_ = s.createObject("ToolGun", camera_);
    tool_ = tool_model_->addComponent<ToolGun>();
    tool_->back_manager.reset(back_manager_);

    GameObject* panel = s.createObject("ActionPanel");
    GameObject* fire = s.createObject("Fire", panel);
    GameObject* rotate = s.createObject("Rotate", panel);
    holding_ = s.createObject("Holding", panel);
    fire_image_ = fire->addComponent<Image>();
    fire_image_->color = kFireRest;
    rotate_image_ = rotate->addComponent<Image>();
    rotate_image_->color = kRotateRest;
    panel_ = panel->addComponent<RightPanel>();
    panel_->fire_button.reset(fire_image_);
    panel_->rotate_button.reset(rotate_image_);
    panel_->fire_childs.emplace_back(holding_);
    panel_->gravi_gun.reset(gravi_);
    panel_->tool_gun.reset(tool_);
    panel_->press_fire_color = kFirePressed;
    panel_->press_rotate_color = kRotatePressed;

    weapons_ = panel->addComponent<WeaponManager>();
    // The two lists run in parallel and numberWeapon indexes them: 0 is the gravity gun, 1 the
    // tool gun.
    weapons_->weapons = {Ref<GameObject>(gravity_model_), Ref<GameObject>(tool_model_)};
    weapons_->haveWeapons = {true, true};
    weapons_->right_panel.reset(panel_);
    weapons_->gravi_gun.reset(gravi_);
    weapons_->tool_gun.reset(tool_);
    tool_model_->setActive(false);
    s.endBatch();

    box_ = box("Box", {0, 0.5f, 5});
    frames(2);
  }
  void aimAtSky() { camera_->transform().setRotation(Quat::euler(-60, 0, 0)); }
  // The key is down for one frame and up for the next, so that each call counts as one fresh
  // press.
  void pressY() {
    engine_.input().keyEvent(Key::Y, true);
    frames(1);
    engine_.input().keyEvent(Key::Y, false);
    frames(1);
  }
  // The panel at rest: nothing held through it, both buttons in their own colours.
  void expectAtRest() {
    EXPECT_FALSE(panel_->holding());
    EXPECT_EQ(fire_image_->color, kFireRest);
    EXPECT_EQ(rotate_image_->color, kRotateRest);
    EXPECT_FALSE(holding_->activeSelf());
  }
  float gunToBox() { return Vec3::distance(box_->transform().position(), gun_->transform().position()); }

  GameObject* gravity_model_ = nullptr;
  GameObject* tool_model_ = nullptr;
  ToolGun* tool_ = nullptr;
  GameObject* holding_ = nullptr;
  Image* fire_image_ = nullptr;
  Image* rotate_image_ = nullptr;
  RightPanel* panel_ = nullptr;
  WeaponManager* weapons_ = nullptr;
  GameObject* box_ = nullptr;
};

TEST_F(ActionPanelTest, FirstFrameTakesTheButtonColoursAndHidesTheHoldingButtons) {
  EXPECT_EQ(panel_->start_fire_color, kFireRest);
  EXPECT_EQ(panel_->start_rotate_color, kRotateRest);
  expectAtRest();
}

TEST_F(ActionPanelTest, FireAtEmptySpaceLeavesThePanelAtRest) {
  aimAtSky();
  // A shot that grabs nothing must not put the panel into its holding state; nullObject is true
  // while the gun holds nothing.
  panel_->FireDown();
  expectAtRest();
  EXPECT_TRUE(gravi_->nullObject());
}

TEST_F(ActionPanelTest, FireThenFireAgainGrabsThenDropsAndTheViewTurnsAgain) {
  panel_->FireDown();
  EXPECT_TRUE(panel_->holding());
  EXPECT_FALSE(gravi_->nullObject());
  EXPECT_EQ(fire_image_->color, kFirePressed);
  EXPECT_TRUE(holding_->activeSelf());
  frames(5);
  panel_->RotateDown();
  EXPECT_FALSE(player_controller_->rotate);
  // The second press drops the box and also ends the rotating begun above, so that the view is not
  // left locked with empty hands.
  panel_->FireDown();
  expectAtRest();
  EXPECT_TRUE(gravi_->nullObject());
  EXPECT_FALSE(panel_->rotating());
  EXPECT_FALSE(gravi_->rotation);
  EXPECT_TRUE(player_controller_->rotate);
  EXPECT_TRUE(bodyOf(box_)->useGravity());
}

TEST_F(ActionPanelTest, RotateWhileHoldingThenFreezeLeavesTheObjectWhereItIs) {
  gravi_->mode = GraviPushka::Mode::Bulding;
  panel_->FireDown();
  ASSERT_TRUE(panel_->holding());
  panel_->RotateDown();
  EXPECT_TRUE(gravi_->rotation);
  EXPECT_EQ(rotate_image_->color, kRotatePressed);
  frames(10);
  Vec3 where = box_->transform().position();
  // Freezing lets go of the box but leaves it kinematic and without a parent, so it hangs where it
  // was. Twenty frames are enough to show a fall or a drift from the position noted before.
  panel_->FreezeDown();
  frames(20);
  EXPECT_NEAR(Vec3::distance(box_->transform().position(), where), 0, 1e-4f);
  EXPECT_TRUE(bodyOf(box_)->isKinematic());
  EXPECT_EQ(box_->transform().parent(), nullptr);
  expectAtRest();
  EXPECT_FALSE(panel_->rotating());
  EXPECT_FALSE(gravi_->rotation);
  EXPECT_TRUE(player_controller_->rotate);
}

TEST_F(ActionPanelTest, RotateWithNothingHeldLocksTheViewUntilPressedAgain) {
  // RotateDown is a toggle and works with empty hands: it sets the gun's rotation flag and stops
  // the player's look. Dropping an object clears both, so the next press after the drop locks the
  // view anew.
  panel_->RotateDown();
  EXPECT_FALSE(player_controller_->rotate);
  EXPECT_EQ(rotate_image_->color, kRotatePressed);
  panel_->FireDown();  // fire still grabs normally
  EXPECT_TRUE(panel_->holding());
  panel_->FireDown();  // the drop switches rotating off
  EXPECT_TRUE(player_controller_->rotate);
  panel_->RotateDown();
  EXPECT_FALSE(player_controller_->rotate);
  EXPECT_TRUE(gravi_->rotation);
  panel_->RotateDown();
  EXPECT_TRUE(player_controller_->rotate);
  EXPECT_FALSE(gravi_->rotation);
  EXPECT_EQ(rotate_image_->color, kRotateRest);
}

TEST_F(ActionPanelTest, HoldingPlusForThirtyFramesMovesTheObjectThreeMetresFarther) {
  for (GraviPushka::Mode mode : {GraviPushka::Mode::Gravity, GraviPushka::Mode::Bulding}) {
    SCOPED_TRACE(static_cast<int>(mode));
    gravi_->mode = mode;
    panel_->FireDown();
    ASSERT_TRUE(panel_->holding());
    // The grabbed box needs time to settle at the gun's held distance before it is measured.
    frames(120);
    float before = gunToBox();
    float held = gravi_->distance;
    panel_->PlusDown();
    // The held button adds 0.1 a frame, so 30 frames give 3 m. The gun's distance is exact right
    // away, while the box follows it over later frames, hence the second wait and the wider
    // tolerance.
    frames(30);
    panel_->PlusUp();
    EXPECT_NEAR(gravi_->distance, held + 3, 1e-3f);
    frames(120);
    EXPECT_NEAR(gunToBox() - before, 3, 0.05f);
    panel_->MinDown();
    panel_->PlusDown();  // plus wins while both are held
    frames(1);
    EXPECT_NEAR(gravi_->distance, held + 3.1f, 1e-3f);
    panel_->PlusUp();
    // Minus is still held, so with plus released this frame steps back from 3.1 to 3.
    frames(1);
    EXPECT_NEAR(gravi_->distance, held + 3, 1e-3f);
    panel_->MinUp();
    panel_->FireDown();
    frames(60);
    // The box returns to its start with no motion left, so that the second mode grabs it under the
    // same conditions.
    box_->transform().setPositionAndRotation({0, 0.5f, 5}, Quat::identity());
    bodyOf(box_)->setVelocity({});
    bodyOf(box_)->setAngularVelocity({});
    frames(2);
  }
}

TEST_F(ActionPanelTest, APressReleasedWithinOneFrameStillMovesOneStep) {
  panel_->FireDown();
  float held = gravi_->distance;
  panel_->PlusDown();  // a wheel notch: down and up before the frame step
  panel_->PlusUp();
  // The press has to outlast its release until a frame runs. Three frames show that it then gives
  // one step of 0.1 and does not repeat.
  frames(3);
  EXPECT_NEAR(gravi_->distance, held + 0.1f, 1e-4f);
  panel_->MinDown();
  panel_->MinUp();
  frames(3);
  EXPECT_NEAR(gravi_->distance, held, 1e-4f);
}

TEST_F(ActionPanelTest, APanelWhoseObjectWasDestroyedReturnsToRestNextFrame) {
  panel_->FireDown();
  ASSERT_TRUE(panel_->holding());
  scene().destroy(box_);
  // Nobody presses fire here, so the panel has to notice by itself that the held object is gone.
  frames(2);
  expectAtRest();
  EXPECT_TRUE(player_controller_->rotate);
}

TEST_F(ActionPanelTest, ResetDropsAHeldObjectAndLeavesAnIdlePanelAlone) {
  panel_->RotateDown();  // view locked, nothing held
  panel_->Reset();
  EXPECT_TRUE(panel_->rotating()) << "nothing held: Reset changes nothing";
  EXPECT_FALSE(player_controller_->rotate);
  // Reset left the view locked, so it is unlocked by hand before the grab.
  panel_->RotateDown();

  panel_->FireDown();
  ASSERT_TRUE(panel_->holding());
  panel_->Reset();
  expectAtRest();
  EXPECT_TRUE(gravi_->nullObject());
  EXPECT_TRUE(bodyOf(box_)->useGravity());
}

TEST_F(ActionPanelTest, WithTheToolGunFireShootsFreezeDoesNothingAndRotateStillLocksTheView) {
  pressY();
  ASSERT_EQ(panel_->mode, RightPanel::Mode::ToolGun);
  // Cleared so that GetObject in the log must come from the shot below.
  log_.clear();
  panel_->FireDown();
  EXPECT_TRUE(log_.contains("GetObject"));
  EXPECT_FALSE(panel_->holding());
  panel_->FreezeDown();
  expectAtRest();
  panel_->RotateDown();
  EXPECT_FALSE(player_controller_->rotate);
  panel_->RotateDown();
  EXPECT_TRUE(player_controller_->rotate);
}

// ---- weapon switch ----

TEST_F(ActionPanelTest, YAlternatesBetweenTwoAvailableWeapons) {
  struct Expect {
    int number;
    RightPanel::Mode mode;
  };
  // The switch starts at 0, so the first press gives 1. Model objects and gun components are both
  // checked, because each has its own on and off state.
  for (Expect e : {Expect{1, RightPanel::Mode::ToolGun}, Expect{0, RightPanel::Mode::GravityGun},
                   Expect{1, RightPanel::Mode::ToolGun}}) {
    pressY();
    EXPECT_EQ(weapons_->numberWeapon, e.number);
    EXPECT_EQ(panel_->mode, e.mode);
    EXPECT_EQ(gravity_model_->activeSelf(), e.number == 0);
    EXPECT_EQ(tool_model_->activeSelf(), e.number == 1);
    EXPECT_EQ(gravi_->enabled(), e.number == 0);
    EXPECT_EQ(tool_->enabled(), e.number == 1);
  }
}

TEST_F(ActionPanelTest, OneAvailableWeaponKeepsTheGravityGun) {
  weapons_->haveWeapons = {true, false};
  // The gun is put away by hand, so that switching it on again can be told from doing nothing.
  // With the tool gun unavailable, the switch lands on 0 again.
  gravi_->setEnabled(false);
  gravity_model_->setActive(false);
  weapons_->WeaponChange();
  EXPECT_EQ(weapons_->numberWeapon, 0);
  EXPECT_TRUE(gravi_->enabled());
  EXPECT_TRUE(gravity_model_->activeSelf());
  EXPECT_FALSE(tool_model_->activeSelf());
  EXPECT_EQ(panel_->mode, RightPanel::Mode::GravityGun);
}

TEST_F(ActionPanelTest, YWithAHeldObjectDoesNothing) {
  panel_->FireDown();
  ASSERT_FALSE(gravi_->nullObject());
  // A switch now would hide the gun while it holds the box, so the key must be ignored.
  pressY();
  EXPECT_EQ(weapons_->numberWeapon, 0);
  EXPECT_TRUE(gravi_->enabled());
  EXPECT_TRUE(gravity_model_->activeSelf());
  EXPECT_FALSE(tool_model_->activeSelf());
  EXPECT_EQ(panel_->mode, RightPanel::Mode::GravityGun);
  EXPECT_FALSE(gravi_->nullObject()) << "still held";
}

TEST_F(ActionPanelTest, NoAvailableWeaponIsLoggedAndChangesNothing) {
  weapons_->haveWeapons = {false, false};
  // With nothing to switch to, the index and the current gun must stay as they are.
  weapons_->WeaponChange();
  EXPECT_EQ(weapons_->numberWeapon, 0);
  EXPECT_TRUE(gravi_->enabled());
  EXPECT_TRUE(log_.contains("no available weapon"));
}

}  // namespace
}  // namespace bw::test
