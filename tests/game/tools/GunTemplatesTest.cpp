// The shipped templates of the guns, the keypad and the action panel, wired
// the way a map wires them, driven through the desktop shortcuts.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "flow/GameManager.h"
#include "hud/RightPanel.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "input/ButtonEvent.h"
#include "input/KeyButton.h"
#include "input/PlatformManager.h"
#include "player/PlayerControllerRigidbody.h"
#include "tools/GraviPushka.h"
#include "tools/ToolGun.h"
#include "tools/ToolTips.h"
#include "tools/ViewMount.h"
#include "hud/WeaponManager.h"
#include "undo/BackManager.h"

namespace bw::test {
namespace {

// Each test runs a whole Engine with UI and physics on a small range that SetUp builds. The
// weapons, keypad, action panel and tool tips are instanced by name from the engine's template
// store, and the references between them and the services are then set by hand. Tests feed raw
// key, mouse and wheel events to the engine's input, step frames so that the events take effect,
// and read the result from the components. What the button hub sends is collected in heard_, in
// order.
class GunTemplatesTest : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  GunTemplatesTest() : engine_(EngineConfig{}) {}
  void SetUp() override {
    engine_.addSystem(&ui_);
    engine_.addSystem(&physics_);
    engine_.input().setCursorLocked(true);
    engine_.scenes().setActive(std::make_unique<Scene>("TemplateRange", 2));
    Scene& s = engine_.scene();
    TemplateStore& store = engine_.templates();
    // Objects are created and wired inside one batch, so the references set below are all in place
    // when endBatch closes it.
    s.beginBatch();

    GameObject* ground = s.createObject("Ground");
    ground->setLayer(Layers::kObject);
    // The slab is 1 m thick and centred at -0.5, which puts its top at y = 0, the level the box
    // stands on.
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>(Vec3{100, 1, 100});
    box_ = s.createObject("Box");
    box_->setTag("WeldObject");
    box_->setLayer(Layers::kObject);
    box_->transform().setPosition({0, 0.5f, 5});
    box_->addComponent<Rigidbody>();
    box_->addComponent<BoxCollider>();

    GameObject* player = s.createObject("Player");
    camera_ = s.createObject("Camera", player);
    // Eye height equals the height of the box's centre, so the unturned view along +z points
    // straight at the box 5 m ahead and a click needs no aiming.
    camera_->transform().setLocalPosition({0, 0.5f, 0});
    auto* controller = player->addComponent<PlayerControllerRigidbody>();
    // Present for the references that the gun and the game manager need; disabled, so the tests
    // alone turn the camera.
    controller->setEnabled(false);
    controller->rotate = true;

    GameObject* services = s.createObject("Services");
    auto* helper = services->addComponent<ScriptHelper>();
    hub_ = services->addComponent<::ButtonEvent>();
    auto* platform = services->addComponent<PlatformManager>();
    auto* back = services->addComponent<BackManager>();
    auto* game = services->addComponent<GameManager>();
    game->setEnabled(false);
    game->playerController.reset(controller);
    helper->button_event = hub_;
    helper->platform_manager = platform;
    helper->game_manager = game;

    GameObject* hud = s.createObject("HUD");
    hud->addComponent<RectTransform>();
    hud->addComponent<Canvas>();
    keypad_ = instance(store, "Keypad", hud);
    panel_ = instance(store, "ActionPanel", hud);
    GameObject* tips = instance(store, "ToolTips", hud);
    // Made without a parent. The view handed to its ViewMount below is its link to the camera, and
    // BothGunsAimThroughTheCrosshair expects it to end up as the camera's child.
    weapons_ = instance(store, "Weapons", nullptr);

    // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing template is
    // reported here and not as a null access in a test.
    ASSERT_NE(weapons_, nullptr);
    ASSERT_NE(panel_, nullptr);
    ASSERT_NE(tips, nullptr);
    ASSERT_NE(keypad_, nullptr);
    gravity_ = weapons_->transform().find("GravityGun");
    tool_ = weapons_->transform().find("ToolGun");
    ASSERT_NE(gravity_, nullptr);
    ASSERT_NE(tool_, nullptr);
    gravi_ = gravity_->getComponent<GraviPushka>();
    toolgun_ = tool_->getComponent<ToolGun>();
    right_ = panel_->getComponent<RightPanel>();
    switcher_ = weapons_->getComponent<WeaponManager>();
    weapons_->getComponent<ViewMount>()->view.reset(camera_);
    gravi_->player_controller.reset(controller);
    toolgun_->tool_tips.reset(tips->getComponent<ToolTips>());
    toolgun_->back_manager.reset(back);
    right_->gravi_gun.reset(gravi_);
    right_->tool_gun.reset(toolgun_);
    switcher_->right_panel.reset(right_);
    game->toolGun.reset(toolgun_);
    s.endBatch();

    // Presses are noted as P and releases as U, each with the key's number, so one list shows both
    // their count and their order.
    hub_->PressButton.addListener([this](int n) { heard_.push_back("P" + std::to_string(n)); });
    hub_->UpButton.addListener([this](int n) { heard_.push_back("U" + std::to_string(n)); });
    frames(1);
  }
  // Uses EXPECT with an early return because ASSERT needs a function that returns void; callers
  // check for null. The instance is renamed to the template's name so that paths such as
  // HUD/ToolTips/Panel find it.
  GameObject* instance(TemplateStore& store, const char* name, GameObject* parent) {
    GameObject* t = store.find(name);
    EXPECT_NE(t, nullptr) << name;
    if (!t) return nullptr;
    GameObject* obj = engine_.scene().instantiate(*t, parent);
    obj->setName(name);
    return obj;
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine_.frame(kDt);
  }
  // Press and release each get a frame of their own, so the game sees the key down and then up.
  // One tap therefore takes two frames.
  void tap(Key key) {
    engine_.input().keyEvent(key, true);
    frames();
    engine_.input().keyEvent(key, false);
    frames();
  }
  void click(int button) {
    engine_.input().mouseButtonEvent(button, true);
    frames();
    engine_.input().mouseButtonEvent(button, false);
    frames();
  }

  LogCapture log_;  // made first: it hears the template store load
  // The engine is given the addresses of both systems. Members are destroyed in reverse order, so
  // declaring the systems before engine_ keeps them alive until the engine is gone.
  UiSystem ui_;
  PhysicsSystem physics_;
  Engine engine_;
  ::ButtonEvent* hub_ = nullptr;
  GameObject* box_ = nullptr;
  GameObject* camera_ = nullptr;
  GameObject* keypad_ = nullptr;
  GameObject* panel_ = nullptr;
  GameObject* weapons_ = nullptr;
  GameObject* gravity_ = nullptr;
  GameObject* tool_ = nullptr;
  GraviPushka* gravi_ = nullptr;
  ToolGun* toolgun_ = nullptr;
  RightPanel* right_ = nullptr;
  WeaponManager* switcher_ = nullptr;
  std::vector<std::string> heard_;
};

TEST_F(GunTemplatesTest, OurTemplateFilesLoadWithoutComplaint) {
  // Lines above Info level fail the test when they mention one of these files or templates;
  // complaints about other content are ignored. The capture also covers SetUp, so trouble while
  // instancing counts too.
  for (const LogLine& line : log_.lines()) {
    if (line.level == LogLevel::Info) continue;
    for (const char* file : {"weapons.json", "keypad.json", "actionpanel.json", "Weapons", "GravityGun",
                             "ToolGun", "Keypad", "ActionPanel", "ToolTips"})
      EXPECT_EQ(line.text.find(file), std::string::npos) << line.text;
  }
}

TEST_F(GunTemplatesTest, BothGunsAimThroughTheCrosshair) {
  EXPECT_EQ(weapons_->transform().parent(), camera_);
  // Pitch and yaw are both turned, so a gun that kept its own facing or followed only one axis
  // would fail.
  camera_->transform().setRotation(Quat::euler(10, 30, 0));
  tap(Key::Y);  // to the tool gun, so both guns have been in hand
  for (GameObject* gun : {gravity_, tool_}) {
    SCOPED_TRACE(gun->name());
    EXPECT_NEAR(Vec3::distance(gun->transform().position(), camera_->transform().position()), 0, 1e-5f);
    EXPECT_NEAR(Vec3::distance(gun->transform().forward(), camera_->transform().forward()), 0, 1e-5f);
  }
}

TEST_F(GunTemplatesTest, MouseButtonsRAndTheWheelWorkTheGravityGunThroughThePanel) {
  GameObject* holding = panel_->transform().find("Holding");
  ASSERT_NE(holding, nullptr);
  EXPECT_FALSE(holding->activeSelf());
  click(0);  // left: fire
  ASSERT_FALSE(gravi_->nullObject());
  EXPECT_TRUE(holding->activeSelf());
  float held = gravi_->distance;
  // One wheel step moves the held object 0.1 m: a distance of 4.5 would become 4.6, and the
  // opposite step brings it back.
  engine_.input().wheelEvent(1);
  frames(2);
  EXPECT_NEAR(gravi_->distance, held + 0.1f, 1e-4f);
  engine_.input().wheelEvent(-1);
  frames(2);
  EXPECT_NEAR(gravi_->distance, held, 1e-4f);
  tap(Key::R);
  // The key is already up again by now, so rotation stays on after a tap and does not depend on R
  // being held.
  EXPECT_TRUE(gravi_->rotation);
  click(1);  // right: freeze
  EXPECT_TRUE(gravi_->nullObject());
  EXPECT_TRUE(box_->getComponent<Rigidbody>()->isKinematic());
  // Freezing ends the hold, so it must also clear the rotation that R switched on and hide the
  // Holding display.
  EXPECT_FALSE(gravi_->rotation);
  EXPECT_FALSE(holding->activeSelf());
}

TEST_F(GunTemplatesTest, TheToolGunFiresFromTheLeftButtonAndShowsItsCaption) {
  GameObject* caption = panel_->scene().find("HUD/ToolTips/Panel");
  ASSERT_NE(caption, nullptr);
  EXPECT_FALSE(caption->activeInHierarchy());
  tap(Key::Y);
  EXPECT_EQ(right_->mode, RightPanel::Mode::ToolGun);
  EXPECT_TRUE(caption->activeInHierarchy());
  toolgun_->SetMode(static_cast<int>(ToolGun::Mode::Delete));
  // A Ref turns false once its object is destroyed, while the raw box_ pointer would dangle after
  // the shot.
  Ref<GameObject> box(box_);  // taken while it lives
  click(0);
  frames(1);
  EXPECT_FALSE(box) << "deleted through the fire button";
  tap(Key::Y);
  EXPECT_FALSE(caption->activeInHierarchy());
}

// The desktop flies a build from the keyboard at any time: the digits press
// the keypad's keys whether or not it is drawn, K only draws it or not, and a
// held key lights. (The touch keypad's hiding releases: tests/game/keypad.)
TEST_F(GunTemplatesTest, OnTheDesktopDigitKeysDriveTheKeypadWhetherOrNotItIsDrawn) {
  auto* keys = keypad_->getComponent<KeyButton>();
  GameObject* key3 = keys->buttons[3].get();
  ASSERT_NE(key3, nullptr);
  // Visibility is read from the Graphic's flag, not from the object's active state, since a hidden
  // key stays active.
  auto drawn = [&] { return key3->getComponent<Graphic>()->drawn; };
  ASSERT_FALSE(keys->active);
  EXPECT_TRUE(key3->activeInHierarchy()) << "live for its shortcut";
  EXPECT_FALSE(drawn());

  engine_.input().keyEvent(Key::Alpha3, true);
  frames(3);
  EXPECT_EQ(key3->getComponent<Graphic>()->tint, KeyButton::kHeldTint) << "a held key lights";
  engine_.input().keyEvent(Key::Alpha3, false);
  frames(2);
  // A held key presses once per frame, so three frames give three P3. The two frames after the
  // release give a single U3.
  EXPECT_EQ(heard_, (std::vector<std::string>{"P3", "P3", "P3", "U3"})) << "pressed while not drawn";
  EXPECT_EQ(key3->getComponent<Graphic>()->tint, Color::white());

  tap(Key::K);
  EXPECT_TRUE(keys->active);
  EXPECT_TRUE(drawn());
  // Dropping the earlier entries leaves only what key 0 sends from here on.
  heard_.clear();
  engine_.input().keyEvent(Key::Alpha0, true);
  frames(1);
  tap(Key::K);  // hidden again, with 0 still held: nothing is released
  EXPECT_FALSE(drawn());
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "U0"), 0);
  // The tap on K ran two more frames with 0 down, so the newest entry is still a press.
  EXPECT_EQ(heard_.back(), "P0") << "0 goes on driving";
  engine_.input().keyEvent(Key::Alpha0, false);
  frames(1);
  EXPECT_EQ(heard_.back(), "U0");
}

}  // namespace
}  // namespace bw::test
