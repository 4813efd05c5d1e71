// The list of the tool gun's modes. A mode written here, in the test, as one
// small type and registered by one line reaches everything a mode of the
// game's own reaches on the Sandbox map: its button in the tool menu, the
// gun's caption panel, the gun's shot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/GUIManager.h"
#include "flow/GameManager.h"
#include "game/GameTestFixture.h"
#include "services/ScriptHelper.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "settings/Language.h"
#include "tools/ToolGun.h"
#include "tools/ToolModes.h"
#include "hud/WeaponManager.h"
#include "widgets/ButtonGroup.h"

namespace bw::test {
namespace {

constexpr Color kPaint{0.9f, 0.1f, 0.1f, 1};

// The mode a developer adds: it paints the whole group it hits.
class PaintMode : public ToolMode {
 public:
  std::string caption() const override { return "Paint"; }
  std::string hint(const ToolGun&) const override { return "Paint: shoot an object to colour it"; }
  ToolTargets targets(const ToolGun&) const override { return kBuildable; }
  void hit(ToolGun& gun, const ToolHit& hit) override {
    for (MeshRenderer* r : ToolGun::GetParentObject(&hit.object)->getComponentsInChildren<MeshRenderer>(true))
      r->color = kPaint;
    gun.PlaySound();
  }
};

// Far from the numbers the game gives its own modes.
constexpr int kPaintNumber = 90;

class ANewToolMode : public GameTest {
 protected:
  ANewToolMode() : GameTest(true) {
    ToolModes::add<PaintMode>(kPaintNumber);
    engine_.prefs().setString(settings::language.key, "en");
    engine_.addSystem(&physics_);
    EXPECT_TRUE(engine_.scenes().loadNow("Sandbox"));
    frames(10);
  }
  ~ANewToolMode() override {
    engine_.scenes().setActive(nullptr);
    engine_.removeSystem(&physics_);
    ToolModes::remove(kPaintNumber);
  }
  GameManager& gameManager() { return *ScriptHelper::Instance()->game_manager.get(); }
  std::string text(const std::string& path) { return comp<Text>(path).text; }

  PhysicsSystem physics_;
  UiSystem ui_;
};

TEST_F(ANewToolMode, HasItsButtonInTheToolMenuIsTheGunsModeAndShoots) {
  // The tool menu: a button of its own after the game's modes, named by its
  // number, labelled with its caption.
  const std::string row = "HUD/ToolMenu/Modes";
  const std::string button = row + "/Mode" + std::to_string(kPaintNumber);
  const int count = static_cast<int>(ToolModes::all().size());
  ASSERT_GE(count, 8);
  ASSERT_EQ(find(row).transform().childCount(), count);
  EXPECT_EQ(find(row).transform().child(count - 1), &find(button));
  EXPECT_EQ(text(button + "/Label"), "Paint");

  // In the open menu all stand in the row (or its rows, the earlier above),
  // side by side, clear of the Keys button at its end, narrowed alike to
  // make room.
  GUIManager& gui = comp<GUIManager>("Services");
  gui.ToolMenu();
  frames(2);
  ui_.layout(scene());
  const UiRect keys = comp<RectTransform>("HUD/ToolMenu/Controls").screenRect();
  const UiRect menu = comp<RectTransform>("HUD/ToolMenu").screenRect();
  float lastRight = menu.min.x;
  float lastBottom = menu.max.y;
  for (int i = 0; i < count; ++i) {
    const UiRect r = find(row).transform().child(i)->getComponent<RectTransform>()->screenRect();
    SCOPED_TRACE(i);
    if (r.max.y < lastBottom) lastRight = menu.min.x;  // a row further down (y up) starts at the left
    EXPECT_GT(r.min.x, lastRight);
    EXPECT_LT(r.max.x, keys.min.x);
    EXPECT_GT(r.min.y, menu.min.y);
    EXPECT_GT(r.width(), 100.0f) << "wide enough for its label";
    lastRight = r.max.x;
    lastBottom = r.min.y;
  }

  // Chosen: the row's group and its highlight show it.
  auto& group = comp<ButtonGroup>(row);
  ASSERT_EQ(group.buttons.size(), static_cast<size_t>(count));
  comp<Button>(button).Press();
  frames(2);
  ToolGun* gun = gameManager().toolGun.get();
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(static_cast<int>(gun->mode), kPaintNumber);
  EXPECT_EQ(group.selected, count - 1);
  EXPECT_EQ(comp<Image>(button).color, group.select_button_color);

  // The gun's caption panel names it and says what it wants.
  EXPECT_EQ(text("HUD/ToolTips/Panel/Caption"), "Paint");
  EXPECT_EQ(text("HUD/ToolTips/Panel/Hint"), "Paint: shoot an object to colour it");
  gui.ToolMenu();
  frames(2);

  // With the tool gun in hand, a shot at a block spawned ahead paints it,
  // with the gun's sound.
  ASSERT_NE(scene().findObjectOfType<WeaponManager>(), nullptr);
  scene().findObjectOfType<WeaponManager>()->WeaponChange();
  frames(2);
  ASSERT_TRUE(gun->isActiveAndEnabled());
  GameObject* block = gameManager().Buld("Block_1x1");
  ASSERT_NE(block, nullptr);
  frames(5);  // a few physics steps, as a player takes to aim
  const std::vector<MeshRenderer*> faces = block->getComponentsInChildren<MeshRenderer>(true);
  ASSERT_FALSE(faces.empty());
  ASSERT_NE(faces.front()->color, kPaint);
  Transform& aim = gun->transform();
  const Collider* shape = block->getComponentInChildren<Collider>();
  ASSERT_NE(shape, nullptr);
  const Bounds box = shape->bounds();
  aim.setRotation(Quat::lookRotation((box.min + box.max) * 0.5f - aim.position(), Vec3::up()));
  log_.clear();
  gun->GetObject();
  EXPECT_EQ(log_.texts(), std::vector<std::string>{"GetObject"}) << "a hit, no miss";
  for (MeshRenderer* r : faces) EXPECT_EQ(r->color, kPaint) << r->gameObject().path();
  ASSERT_NE(gun->audio_source.get(), nullptr);
  EXPECT_TRUE(gun->audio_source->isPlaying());

  // What it does not target it leaves alone: a shot at the ground is a miss.
  log_.clear();
  aim.setRotation(Quat::lookRotation(Vec3{0, -1, 0.2f}, Vec3::up()));
  gun->GetObject();
  EXPECT_EQ(log_.texts(), (std::vector<std::string>{"GetObject", "return"}));
}

TEST(ToolModes, ANumberAlreadyGivenIsRefusedAndTheListStaysAsItWas) {
  LogCapture log;
  const size_t before = ToolModes::all().size();
  EXPECT_FALSE(ToolModes::add<PaintMode>(3));
  EXPECT_TRUE(log.contains("the number 3 is taken by \"复制\"")) << ::testing::PrintToString(log.texts());
  EXPECT_EQ(ToolModes::all().size(), before);
  EXPECT_EQ(ToolModes::find(3)->caption(), "复制");

  ASSERT_TRUE(ToolModes::add<PaintMode>(kPaintNumber));
  EXPECT_FALSE(ToolModes::add<PaintMode>(kPaintNumber)) << "nor twice";
  EXPECT_EQ(ToolModes::all().size(), before + 1);
  ToolModes::remove(kPaintNumber);
  EXPECT_EQ(ToolModes::find(kPaintNumber), nullptr);
  EXPECT_EQ(ToolModes::all().size(), before);
}

// A scene's gun may start in any mode of the list, an added one too; a
// number no mode has is refused, logged with where it was read.
class AGunFromData : public GameTest {
 protected:
  int modeOf(const std::string& name, int mode) {
    build(R"({"objects": [{"name": ")" + name + R"(", "components": [{"type": "ToolGun", "fields": {"mode": )" +
          std::to_string(mode) + "}}]}]}");
    return static_cast<int>(comp<ToolGun>(name).mode);
  }
};

TEST_F(AGunFromData, StartsInAnyModeOfTheList) {
  EXPECT_EQ(modeOf("Dynamite", 6), 6);
  EXPECT_EQ(modeOf("Unknown", kPaintNumber), 0);
  EXPECT_TRUE(log_.contains("\"Unknown\" ToolGun.mode: field \"mode\"")) << ::testing::PrintToString(log_.texts());
  ToolModes::add<PaintMode>(kPaintNumber);
  EXPECT_EQ(modeOf("Paint", kPaintNumber), kPaintNumber);
  ToolModes::remove(kPaintNumber);
  log_.clear();
  EXPECT_EQ(modeOf("Rope", 7), 7);
  EXPECT_EQ(modeOf("SixtyThree", 63), 0);
  EXPECT_TRUE(log_.contains("field \"mode\"")) << "no mode 63 in the game's list";
}

}  // namespace
}  // namespace bw::test
